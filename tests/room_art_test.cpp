// The rooms as drawn. The clues are read in their close-ups: a code counts only once its close-up has
// been seen, so a room view draws the clue's object but never its words or digits, and the close-up
// draws them as text. And a view places its things in their own proportions, never stretched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "asset_library.h"

namespace {

const std::filesystem::path kAssets = GAME_ASSETS;

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every run of text a picture draws.
std::vector<std::string> pictureTexts(const std::string& picture) {
  static const std::regex text(R"re(<text\b[^>]*>([^<]*)</text>)re");
  const std::string svg = readText(kAssets / "pictures" / (picture + ".svg"));
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str());
  return found;
}

// The texts a room view draws of its own: its pictures' texts and its text children.
std::vector<std::string> roomTexts(const std::string& room) {
  static const std::regex picture(R"re(^child picture \S+ src=(\S+))re");
  static const std::regex field(R"re(^child (text|input) .*\btext="([^"]*)")re");
  std::istringstream part(readText(kAssets / "clips" / "views" / (room + ".part")));
  std::vector<std::string> found;
  std::smatch m;
  for (std::string line; std::getline(part, line);) {
    if (std::regex_search(line, m, picture))
      for (const std::string& t : pictureTexts(m[1].str())) found.push_back(t);
    if (std::regex_search(line, m, field)) found.push_back(m[2].str());
  }
  return found;
}

struct Clue {
  const char* what;
  const char* room;
  const char* closeUp;  // its picture
  std::vector<const char*> content;
};

TEST(RoomArt, AClueIsLegibleInItsCloseUpAndNotInItsRoom) {
  const std::vector<Clue> clues = {
      {"the calendar", "f2", "view_f11", {"5", "3", "9"}},
      {"the blackboard", "f3", "view_f8", {"SUCCESS"}},
      {"the tea towel's number", "f3", "view_f33", {"3"}},
      {"the poster's number", "f2", "view_f34", {"7"}},
      {"the fish tag", "main", "view_f32", {"1"}},
  };
  // The reader sees what a room does draw: the words that are not clues.
  const std::vector<std::string> study = roomTexts("f1");
  EXPECT_NE(std::find(study.begin(), study.end(), "FISH"), study.end()) << "the chest's wheels are named";
  for (const Clue& clue : clues) {
    SCOPED_TRACE(clue.what);
    const std::vector<std::string> room = roomTexts(clue.room);
    const std::vector<std::string> close = pictureTexts(clue.closeUp);
    for (const char* content : clue.content) {
      bool inCloseUp = false;
      for (const std::string& t : close) inCloseUp |= t.find(content) != std::string::npos;
      EXPECT_TRUE(inCloseUp) << content << " is not drawn in " << clue.closeUp;
      for (const std::string& t : room)
        EXPECT_EQ(t.find(content), std::string::npos) << "\"" << t << "\" is legible in room " << clue.room;
    }
  }
}

// A clip that draws nothing but unseen rectangles: a hit area, which may take any shape.
bool isHitArea(const lk::ClipDefinition& def) {
  for (const lk::ChildSpec& c : def.children)
    if (c.kind != lk::ChildKind::Rect || c.fill.alpha > 0 || c.lineWidth > 0) return false;
  return !def.children.empty();
}

TEST(RoomArt, EveryViewPlacesItsThingsInTheirOwnProportions) {
  lk::ClassRegistry classes;
  registerGameClasses(classes);
  const lk::AssetLibrary assets(GAME_ASSETS, classes);
  const lk::ClipDefinition* screen = assets.definition("PlayScreen");
  ASSERT_NE(screen, nullptr);
  int placed = 0;
  for (const lk::ChildSpec& c : screen->children) {
    if (c.kind != lk::ChildKind::Picture && c.kind != lk::ChildKind::Clip) continue;
    if (const lk::ClipDefinition* def = assets.definition(c.source); def && isHitArea(*def)) continue;
    ++placed;
    for (const lk::Keyframe& k : c.keys)
      EXPECT_DOUBLE_EQ(k.props.scaleX, k.props.scaleY) << c.file << ":" << k.line << ": " << c.name << " is stretched";
  }
  EXPECT_GT(placed, 100);
}

}  // namespace
