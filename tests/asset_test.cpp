// Reading and checking the timeline files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "asset_library.h"
#include "raster_picture.h"

using namespace lk;

namespace {

class Bound : public Clip {
 public:
  static void describe(ClassSpec<Bound>& c) {
    c.frame("open", &Bound::noop);
    c.frame(2, &Bound::noop);
  }
  void noop() {}
};

struct Case {
  const char* text;
  const char* error;  // expected message; empty when the text is fine
};

TEST(AssetLibraryTest, FaultsNameTheFileTheLineAndTheFault) {
  const Case cases[] = {
      {"clip a\nframes 2\nlabel 1 x\n", ""},
      {"frames 2\n", "t.clip:1: 'frames' before any 'clip NAME'"},
      {"clip a\nframes two\n", "t.clip:2: 'frames' needs a whole number, not 'two'"},
      {"clip a\nframes 2\nlabel 3 x\n", "t.clip:3: label frame 3 lies outside 1-2"},
      {"clip a\nframes 2\nlabel 1 x\nlabel 2 x\n", "t.clip:4: label 'x' is used twice"},
      {"clip a\nchild blob b\n", "t.clip:2: unknown child kind 'blob' (picture, clip, text, input, rect, ellipse, empty)"},
      {"clip a\nchild rect r w=10 h=10 colour=#fff\n", "t.clip:2: unknown property 'colour'"},
      {"clip a\nchild rect r w=10 h=10 fill=red\n", "t.clip:2: 'fill' needs a colour #RRGGBB, not 'red'"},
      {"clip a\nchild rect r w=10\n", "t.clip:2: rect 'r' needs w= and h= greater than 0"},
      {"clip a\nframes 3\nchild rect r w=1 h=1 frames=2-4\n", "t.clip:3: frames 2-4 lie outside the clip's 1-3"},
      {"clip a\nframes 3\nchild rect r w=1 h=1 frames=1-2\n  key 3 x=1\n",
       "t.clip:4: key frame 3 lies outside the child's frames 1-2 (after its first)"},
      {"clip a\nkey 2 x=1\n", "t.clip:2: 'key' before any child"},
      {"clip a\nchild clip c src=nothing\n", "t.clip:2: clip 'nothing' is not defined"},
      {"clip a\nchild clip c\n", "t.clip:2: clip 'c' needs src=NAME"},
      {"clip a\nchild text t text=\"open\n", "t.clip:2: unterminated quote"},
      {"clip a\nchild clip c src=b\nclip b\nchild clip d src=a\n", "t.clip:4: clip 'a' would contain itself"},
      {"clip a\nclass Nobody\n", "t.clip:1: clip 'a' names the unknown class 'Nobody'"},
      {"clip a\nclass Bound\nframes 2\n", "t.clip:1: clip 'a' (class Bound) has no label 'open' for its action"},
      {"clip a\nclass Bound\nlabel 1 open\n", "t.clip:1: clip 'a' (class Bound) has no frame 2 for its action"},
      {"clip a\nclass Bound\nframes 2\nlabel 1 open\n", ""},
      {"clip a\nclip a\n", "t.clip:2: clip 'a' is already defined"},
      {"clip a\nwobble\n", "t.clip:2: unknown statement 'wobble'"},
  };
  ClassRegistry classes;
  classes.add<Bound>("Bound");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string got;
    try {
      AssetLibrary lib(classes, c.text, "t.clip");
    } catch (const AssetError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.error);
  }
}

TEST(AssetLibraryTest, ChildLinesAndKeysBuildTheTimeline) {
  auto defs = AssetLibrary::parseClipText(
      "clip door  # a comment\nclass Door\nframes 10\nlabel 2 a2\n"
      "child picture panel src=door_panel frames=1-10 x=5 y=6 hand=true\n"
      "  key 5 x=50 tween\n  key 9 alpha=0.5\n"
      "child text caption text=\"Two words\\nand a line\" size=18 align=centre width=200 frames=3\n",
      "d.clip");
  ASSERT_EQ(defs.size(), 1u);
  const ClipDefinition& d = defs[0];
  EXPECT_EQ(d.className, "Door");
  EXPECT_EQ(d.frameCount, 10);
  EXPECT_EQ(d.frameOf("a2"), 2);
  EXPECT_EQ(d.labelAt(7), "a2");
  ASSERT_EQ(d.children.size(), 2u);
  const ChildSpec& panel = d.children[0];
  EXPECT_TRUE(panel.handCursor);
  ASSERT_EQ(panel.keys.size(), 3u);
  EXPECT_DOUBLE_EQ(panel.propsAt(1).x, 5);
  EXPECT_DOUBLE_EQ(panel.propsAt(5).x, 50);
  EXPECT_DOUBLE_EQ(panel.propsAt(7).x, 50);   // no tween from 5 on x beyond key 9's carry-over
  EXPECT_DOUBLE_EQ(panel.propsAt(9).y, 6);    // carried over
  EXPECT_DOUBLE_EQ(panel.propsAt(9).alpha, 0.5);
  const ChildSpec& caption = d.children[1];
  EXPECT_EQ(caption.text, "Two words\nand a line");
  EXPECT_EQ(caption.first, 3);
  EXPECT_EQ(caption.last, 3);
  EXPECT_EQ(caption.textStyle.align, TextAlign::Centre);
}

TEST(AssetLibraryTest, AMissingFolderOrPictureStopsStartUp) {
  ClassRegistry classes;
  EXPECT_THROW(AssetLibrary("/nonexistent/assets", classes), AssetError);
  try {
    // A folder with pictures but no timelines of its own.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "latchkey_asset_test";
    std::filesystem::create_directories(dir / "pictures");
    AssetLibrary lib(classes, "clip a\nchild picture p src=nope\n", "p.clip", dir.string());
    FAIL() << "expected a fault";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("p.clip:2: picture 'nope' has no file"), std::string::npos) << e.what();
  }
}

TEST(AssetLibraryTest, PicturesAreReadByTheReaderInstalled) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("latchkey_reader_test_" + std::to_string(::getpid()));
  fs::create_directories(dir / "pictures");
  std::ofstream(dir / "pictures" / "bar.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
    <rect width="20" height="10" fill="#ff0000"/></svg>)";
  ClassRegistry classes;
  AssetLibrary lib(classes, "clip a\nchild picture p src=bar\n", "p.clip", dir.string());
  // No drawing library: the picture exists but cannot be read, and the check says why.
  EXPECT_FALSE(lib.readsPictures());
  auto unread = lib.picture("bar");
  ASSERT_NE(unread, nullptr);
  EXPECT_EQ(unread->width(), 0);
  EXPECT_TRUE(unread->failed());
  auto faults = lib.checkAllPictures();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("no picture reader is installed"), std::string::npos) << faults[0];

  lib.setPictureReader(std::make_shared<SvgPictureReader>());
  EXPECT_TRUE(lib.readsPictures());
  auto read = lib.picture("bar");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->width(), 20);
  EXPECT_EQ(read->height(), 10);
  EXPECT_EQ(read->alphaAt({5, 5}), 255);
  EXPECT_TRUE(lib.checkAllPictures().empty());
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(AssetLibraryTest, InsertedPartsStandOnTheirFramesAndFaultsNameThePartFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "latchkey_insert_test";
  fs::create_directories(dir / "clips" / "views");
  std::ofstream(dir / "clips" / "views" / "hall.part") << "# the hall\nchild rect wall w=10 h=10\nchild rect lamp w=2 h=2 frames=3\n";
  std::ofstream(dir / "clips" / "views" / "bad.part") << "child rect wall w=10 h=10\nlabel 2 nope\n";
  ClassRegistry classes;
  AssetLibrary lib(classes, "clip house\nframes 4\ninsert views/hall.part frames=2-3\n", "house.clip", dir.string());
  const ClipDefinition& d = *lib.definition("house");
  ASSERT_EQ(d.children.size(), 2u);
  EXPECT_EQ(d.children[0].first, 2);
  EXPECT_EQ(d.children[0].last, 3);
  EXPECT_EQ(d.children[1].first, 3);  // its own frames win
  struct Case {
    const char* text;
    const char* fault;
  };
  for (const Case& c : {Case{"clip h\nframes 4\ninsert views/bad.part\n", "views/bad.part:2: a part holds only"},
                        Case{"clip h\nframes 4\ninsert views/none.part\n", "house.clip:3: no part file"},
                        Case{"clip h\nframes 4\ninsert ../x.part\n", "house.clip:3: '../x.part' must be a .part file"},
                        Case{"clip h\nframes 2\ninsert views/hall.part frames=2-3\n", "views/hall.part:2: the part's frames lie outside"}}) {
    try {
      AssetLibrary bad(classes, c.text, "house.clip", dir.string());
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

}  // namespace
