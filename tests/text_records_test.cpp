// The reader of the game's text data files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "text_records.h"

using namespace lk;
namespace fs = std::filesystem;

namespace {

// Hands back the message of the AssetError that parsing raises, or an empty string if parsing
// succeeds, so a table row with an empty fault expects its text to be accepted.
std::string faultOf(const std::string& text) {
  try {
    parseRecords(text, "house/t.house");
  } catch (const AssetError& e) {
    return e.what();
  }
  return "";
}

TEST(TextRecordsTest, StatementsKeepTheirWordsKeysAndIndentedLines) {
  auto recs = parseRecords(
      "# a comment line\n"
      "door d3 clip=Door3 text=\"Two words\" colour=#FF8800\n"
      "  open when=door3_open\n"
      "    say \"it \\\"creaks\\\"\"\n"
      "  close\n"
      "\n"
      "door d7  # the low cupboard\n",
      "house/t.house");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].line, 2);
  EXPECT_EQ(recs[0].words, (std::vector<std::string>{"door", "d3"}));
  ASSERT_NE(recs[0].key("text"), nullptr);
  EXPECT_EQ(*recs[0].key("text"), "Two words");
  // A # inside a key's value is kept, while the one set off by spaces after d7 starts a comment.
  EXPECT_EQ(*recs[0].key("colour"), "#FF8800");
  EXPECT_EQ(recs[0].key("missing"), nullptr);
  ASSERT_EQ(recs[0].children.size(), 2u);
  EXPECT_EQ(recs[0].children[0].line, 3);
  ASSERT_EQ(recs[0].children[0].children.size(), 1u);
  EXPECT_EQ(recs[0].children[0].children[0].words[1], "it \"creaks\"");
  EXPECT_EQ(recs[0].children[1].words[0], "close");
  EXPECT_EQ(recs[1].words, (std::vector<std::string>{"door", "d7"}));
  EXPECT_TRUE(recs[1].children.empty());
}

TEST(TextRecordsTest, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"door d3 clip=\"Door3\n", "house/t.house:1: unterminated quote"},
      {"\ndoor d3 a=1 a=2\n", "house/t.house:2: 'a' is given twice"},
      {"door a=1 late\n", "house/t.house:1: 'late' stands after the key=value words; plain words come first"},
      {"  door d3\n", "house/t.house:1: the first statement of a file is not indented"},
      {"door d3\n# ferm\xe9\n", "house/t.house:2: is not UTF-8 text"},
      {"door \xc3\x28\n", "house/t.house:1: is not UTF-8 text"},
      {"door \xed\xa0\x80\n", "house/t.house:1: is not UTF-8 text"},  // a UTF-16 surrogate
      {"door d3 name=\"Caf\xc3\xa9 \xe2\x98\x95\"\n", ""},
  };
  for (auto& c : cases) EXPECT_EQ(faultOf(c.text), c.fault) << c.text;
  EXPECT_THROW(parseRecords("ok\n", "f").at(0).fail("bad row"), AssetError);
}

TEST(TextRecordsTest, ReadsOnlyRegularFilesWithinTheirCap) {
  fs::path dir = fs::temp_directory_path() / ("text_records_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so all 12 bytes are written before
  // the reads below.
  std::ofstream(dir / "small.txt") << "twelve bytes";
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "loop_a", dir / "loop_b");
  fs::create_symlink(dir / "loop_b", dir / "loop_a");
  // The cap is inclusive: 12 bytes pass under a cap of 12 and are refused under 11.
  EXPECT_EQ(readAssetText(dir / "small.txt", 12), "twelve bytes");
  struct Case {
    fs::path path;
    size_t cap;
    const char* why;
  } cases[] = {
      {dir / "small.txt", 11, "more than the 11"},
      {dir / "pipe", 100, "is not a regular file"},
      {dir, 100, "is not a regular file"},
      {"/dev/zero", 100, "is not a regular file"},
      {dir / "loop_a", 100, "cannot be read"},
      {dir / "absent.txt", 100, "cannot be read"},
  };
  for (auto& c : cases) {
    try {
      readAssetText(c.path, c.cap);
      ADD_FAILURE() << c.path << " was read";
    } catch (const AssetError& e) {
      std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message begins with the path.
      EXPECT_EQ(what.rfind(c.path.string() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.why), std::string::npos) << what;
    }
  }
  // Removes the links themselves without following them, so the loop does no harm.
  fs::remove_all(dir);
}

}  // namespace
