// The doors as drawn: on every open door the Close control stands clear of the item it uncovers and of
// every socket on its board (and no control ever covers them), and each door's inner face has its front's colour. Read from the shipped
// timelines and pictures by their names, so a door added or moved is checked as it is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "asset_library.h"
#include "headless_host.h"

namespace {

struct DrawnDoors : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    host = std::make_unique<lk::HeadlessHost>(*assets);  // installs the picture reader
  }

  // What a child draws at `frame`, in its parent clip's space: pictures and shapes by their size, a
  // clip by what its children draw on its first frame; hidden and fully transparent parts draw nothing.
  lk::Rect childBounds(const lk::ChildSpec& c, int frame) {
    const lk::FrameProps p = c.propsAt(frame);
    if (!p.visible || p.alpha <= 0) return {};
    EXPECT_EQ(p.rotation, 0) << c.file << ":" << c.line << ": a turned child is not measured here";
    lk::Rect own;
    if (c.kind == lk::ChildKind::Picture) {
      auto pic = assets->picture(c.source);
      if (pic) own = {0, 0, pic->width(), pic->height()};
    } else if (c.kind == lk::ChildKind::Rect || c.kind == lk::ChildKind::Ellipse) {
      own = {0, 0, c.w, c.h};
    } else if (c.kind == lk::ChildKind::Clip) {
      own = clipBounds(c.source, 1);
    }
    if (own.isEmpty()) return {};
    return {p.x + own.x * p.scaleX, p.y + own.y * p.scaleY, own.width * p.scaleX, own.height * p.scaleY};
  }

  lk::Rect clipBounds(const std::string& name, int frame) {
    const lk::ClipDefinition* def = assets->definition(name);
    lk::Rect all;
    if (!def) return all;
    for (const lk::ChildSpec& c : def->children)
      if (c.covers(frame)) all = all.united(childBounds(c, frame));
    return all;
  }

  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
};

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

std::string describe(const lk::Rect& r) {
  std::ostringstream s;
  s << r.x << "," << r.y << " " << r.width << " x " << r.height;
  return s.str();
}

TEST_F(DrawnDoors, TheCloseControlOfAnOpenDoorCoversNeitherItsItemNorASocket) {
  int doors = 0;
  for (const std::string& name : assets->definitionNames()) {
    const lk::ClipDefinition* def = assets->definition(name);
    const int open = def->frameOf("a3");
    const lk::ChildSpec* close = nullptr;
    for (const lk::ChildSpec& c : def->children)
      if (c.source == "CtlClose" && c.covers(open)) close = &c;
    if (!open || !close) continue;
    ++doors;
    SCOPED_TRACE(name);
    const lk::Rect control = childBounds(*close, open);
    ASSERT_FALSE(control.isEmpty());
    int items = 0;
    for (const lk::ChildSpec& c : def->children) {
      if (!c.covers(open) || !(startsWith(c.source, "Item_") || startsWith(c.source, "Slot_"))) continue;
      items += startsWith(c.source, "Item_");
      const lk::Rect thing = childBounds(c, open);
      EXPECT_FALSE(control.intersects(thing))
          << c.name << " at " << describe(thing) << " lies under " << close->name << " at " << describe(control);
    }
    EXPECT_EQ(items, 1) << "an open door shows its one item";
  }
  EXPECT_GE(doors, 17);
}

// The Open and Open-again controls too, on every frame they stand: a closed board still shows its
// sockets, and a control never sits on them.
TEST_F(DrawnDoors, NoDoorControlCoversAnItemOrSocketOnAnyFrame) {
  int controls = 0;
  for (const std::string& name : assets->definitionNames()) {
    const lk::ClipDefinition* def = assets->definition(name);
    for (const lk::ChildSpec& control : def->children) {
      if (control.source != "CtlClose" && control.source != "CtlOpen") continue;
      ++controls;
      for (int frame = control.first; frame <= control.last; ++frame) {
        const lk::Rect area = childBounds(control, frame);
        for (const lk::ChildSpec& c : def->children) {
          if (!c.covers(frame) || !(startsWith(c.source, "Item_") || startsWith(c.source, "Slot_"))) continue;
          const lk::Rect thing = childBounds(c, frame);
          EXPECT_FALSE(area.intersects(thing)) << name << " frame " << frame << ": " << c.name << " at "
                                               << describe(thing) << " lies under " << control.name;
        }
      }
    }
  }
  EXPECT_GE(controls, 2 * 17);
}

// The opened leaf box holds icon 2 inside it: the box's front wall is drawn over the icon's foot, and
// enough of the icon stands above the wall for a finger to take it.
TEST_F(DrawnDoors, TheOpenLeafBoxHoldsIcon2BehindItsFrontWall) {
  const lk::ClipDefinition* box = assets->definition("LeafBox");
  ASSERT_NE(box, nullptr);
  const int open = 2;
  const lk::Rect* icon = nullptr;
  lk::Rect iconArea, wall;
  for (const lk::ChildSpec& c : box->children) {
    if (!c.covers(open)) continue;
    if (c.name == "icon2") {
      iconArea = childBounds(c, open);
      icon = &iconArea;
    } else if (icon && c.kind == lk::ChildKind::Picture && childBounds(c, open).intersects(iconArea)) {
      wall = wall.united(childBounds(c, open));
    }
  }
  ASSERT_NE(icon, nullptr);
  ASSERT_FALSE(wall.isEmpty()) << "nothing of the box stands in front of icon 2";
  EXPECT_LT(wall.y, iconArea.bottom());
  EXPECT_GE(wall.y - iconArea.y, 48) << "too little of icon 2 shows above the wall";
  EXPECT_LE(wall.x, iconArea.x);
  EXPECT_GE(wall.right(), iconArea.right());
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The colour of a picture's first filled shape: a door's board.
std::string boardColour(const std::filesystem::path& path) {
  static const std::regex fill(R"re(<(rect|path|circle)\b[^>]*\bfill="(#[0-9a-fA-F]{6})")re");
  const std::string text = readText(path);
  std::smatch m;
  return std::regex_search(text, m, fill) ? m[2].str() : std::string();
}

TEST(DoorPictures, TheInnerFaceOfEveryDoorHasItsFrontsColour) {
  const std::filesystem::path pictures = std::filesystem::path(GAME_ASSETS) / "pictures";
  int doors = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    const std::string file = entry.path().filename().string();
    const auto at = file.rfind("_back.svg");
    if (at == std::string::npos || at + 9 != file.size() || file.find("door") == std::string::npos) continue;
    const std::filesystem::path front = pictures / (file.substr(0, at) + "_front.svg");
    if (!std::filesystem::exists(front)) continue;
    ++doors;
    const std::string inner = boardColour(entry.path());
    EXPECT_FALSE(inner.empty()) << file;
    EXPECT_EQ(inner, boardColour(front)) << file << ": the colour jumps as the door turns";
  }
  EXPECT_GE(doors, 14);
}

}  // namespace
