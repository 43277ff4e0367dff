// Reading the game's text data files (clip timelines, parts, the sound table and the house's tables):
// one statement a line, words split as below, lines indented under a statement belong to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lk {

// A fault in the asset files: the message starts with "FILE:LINE: " (or "FILE: " for the whole file).
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of a text asset. Only a regular file is read (a FIFO would block, a device read without
// end), and at most maxBytes of it; otherwise AssetError "PATH: why".
std::string readAssetText(const std::filesystem::path& path, std::size_t maxBytes);

// The same checks for an asset file that is not text (a picture, a sound), which its own library
// opens: "PATH: why" when it may not be opened, empty when it may. Nothing here throws, a loop of
// links included.
std::string assetFileFault(const std::filesystem::path& path, std::uintmax_t maxBytes);

// One line split into words: double quotes keep spaces, \" and \n escape inside them, and a word that
// starts with # starts a comment (a value such as fill=#RRGGBB does not). A line that is not UTF-8
// is a fault, comments included.
std::vector<std::string> splitWords(const std::string& line, const std::string& file, int lineNo);

// One statement line with the lines indented deeper below it.
struct TextRecord {
  std::string file;
  int line = 0;
  std::vector<std::string> words;                          // the words before the first key=value
  std::vector<std::pair<std::string, std::string>> keys;   // the key=value words, in order
  std::vector<TextRecord> children;                        // the lines indented below this one

  const std::string* key(std::string_view name) const;     // nullptr when absent
  [[noreturn]] void fail(const std::string& what) const;   // AssetError "FILE:LINE: what"
};

// Every statement of a file's text; blank and comment lines are skipped. A key=value word followed by
// a plain word, a key given twice or an indented first line is a fault.
std::vector<TextRecord> parseRecords(const std::string& text, const std::string& file);

}  // namespace lk
