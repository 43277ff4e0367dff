#include "text_records.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "text_box.h"

namespace lk {

namespace fs = std::filesystem;

std::string assetFileFault(const fs::path& path, std::uintmax_t maxBytes) {
  std::error_code ec;
  auto st = fs::status(path, ec);  // follows links; a loop of links is an error here, not a throw
  if (ec) return path.string() + ": cannot be read (" + ec.message() + ")";
  if (!fs::is_regular_file(st)) return path.string() + ": is not a regular file";
  auto size = fs::file_size(path, ec);
  if (ec) return path.string() + ": cannot be read (" + ec.message() + ")";
  if (size > maxBytes)
    return path.string() + ": is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
           " such a file may have";
  return {};
}

std::string readAssetText(const fs::path& path, std::size_t maxBytes) {
  if (std::string fault = assetFileFault(path, maxBytes); !fault.empty()) throw AssetError(fault);
  std::error_code ec;
  auto size = std::min<std::uintmax_t>(fs::file_size(path, ec), maxBytes);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path.string() + ": cannot be opened");
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(in.gcount()));  // a file that shrank meanwhile reads short
  return text;
}

std::vector<std::string> splitWords(const std::string& line, const std::string& file, int lineNo) {
  // Names are compared byte for byte and texts are shown: a file in another encoding is a fault here,
  // not a name that matches nothing or a text drawn as boxes.
  if (!isUtf8(line)) throw AssetError(file + ":" + std::to_string(lineNo) + ": is not UTF-8 text");
  std::vector<std::string> out;
  std::string cur;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (quoted) {
      if (ch == '\\' && i + 1 < line.size()) {
        char n = line[++i];
        cur += n == 'n' ? '\n' : n;
      } else if (ch == '"') {
        quoted = false;
      } else {
        cur += ch;
      }
      continue;
    }
    if (ch == '#' && !inWord) break;  // a comment starts a word; `fill=#RRGGBB` is a value
    if (ch == '"') {
      quoted = inWord = true;
    } else if (ch == ' ' || ch == '\t' || ch == '\r') {
      if (inWord) out.push_back(cur), cur.clear(), inWord = false;
    } else {
      cur += ch;
      inWord = true;
    }
  }
  if (quoted) throw AssetError(file + ":" + std::to_string(lineNo) + ": unterminated quote");
  if (inWord) out.push_back(cur);
  return out;
}

const std::string* TextRecord::key(std::string_view name) const {
  for (auto& [k, v] : keys)
    if (k == name) return &v;
  return nullptr;
}

void TextRecord::fail(const std::string& what) const {
  throw AssetError(file + ":" + std::to_string(line) + ": " + what);
}

namespace {

// A key=value word: a name of letters, digits and _ before the first '=' (a quoted "a=b" is a word).
bool splitKey(const std::string& word, std::string& key, std::string& value) {
  auto eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  for (size_t i = 0; i < eq; ++i) {
    char c = word[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  key = word.substr(0, eq);
  value = word.substr(eq + 1);
  return true;
}

size_t indentOf(const std::string& raw) {
  size_t n = 0;
  while (n < raw.size() && (raw[n] == ' ' || raw[n] == '\t')) ++n;
  return n;
}

}  // namespace

std::vector<TextRecord> parseRecords(const std::string& text, const std::string& file) {
  std::vector<TextRecord> top;
  // The open records from the outermost in, each with its indent.
  std::vector<std::pair<size_t, TextRecord*>> open;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    auto words = splitWords(raw, file, lineNo);
    if (words.empty()) continue;
    TextRecord rec;
    rec.file = file;
    rec.line = lineNo;
    for (auto& w : words) {
      std::string k, v;
      if (splitKey(w, k, v)) {
        if (rec.key(k)) rec.fail("'" + k + "' is given twice");
        rec.keys.emplace_back(std::move(k), std::move(v));
      } else if (!rec.keys.empty()) {
        rec.fail("'" + w + "' stands after the key=value words; plain words come first");
      } else {
        rec.words.push_back(w);
      }
    }
    size_t indent = indentOf(raw);
    while (!open.empty() && open.back().first >= indent) open.pop_back();
    if (open.empty()) {
      if (indent > 0 && top.empty()) rec.fail("the first statement of a file is not indented");
      top.push_back(std::move(rec));
      open.emplace_back(indent, &top.back());
    } else {
      auto& kids = open.back().second->children;
      kids.push_back(std::move(rec));
      open.emplace_back(indent, &kids.back());
    }
  }
  return top;
}

}  // namespace lk
