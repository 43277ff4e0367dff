// Reading and checking the timeline files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "asset_library.h"
#include "raster_picture.h"

using namespace lk;

namespace {

// Gives the load check something to verify: one action bound to the label 'open' and one to frame
// 2. A clip of this class must have both. The action itself does nothing, since these tests only
// load timelines and never play them.
class Bound : public Clip {
 public:
  static void describe(ClassSpec<Bound>& c) {
    c.frame("open", &Bound::noop);
    c.frame(2, &Bound::noop);
  }
  void noop() {}
};

// One row of a table-driven load test. Some tests compare the error with the whole message, others
// only with its beginning, so a row's text must suit the test that uses it.
struct Case {
  const char* text;
  const char* error;  // expected message; empty when the text is fine
};

// Each row holds the smallest text that sets off one fault, and the whole message is compared, so
// a change of wording or of the reported line shows up here.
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
    // Stays empty when the text loads, so the one comparison below covers accepted and refused
    // rows alike.
    std::string got;
    try {
      AssetLibrary lib(classes, c.text, "t.clip");
    } catch (const AssetError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.error);
  }
}

// Only the parser runs here, without a class registry or an asset folder, so the class Door and
// the picture door_panel need not exist.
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
  // A label covers the frames after it until another label starts: frame 7 still belongs to 'a2',
  // set on frame 2.
  EXPECT_EQ(d.labelAt(7), "a2");
  ASSERT_EQ(d.children.size(), 2u);
  const ChildSpec& panel = d.children[0];
  EXPECT_TRUE(panel.handCursor);
  // Two key rows give three keys, because the properties on the child line itself form the key of
  // its first frame.
  ASSERT_EQ(panel.keys.size(), 3u);
  EXPECT_DOUBLE_EQ(panel.propsAt(1).x, 5);
  EXPECT_DOUBLE_EQ(panel.propsAt(5).x, 50);
  EXPECT_DOUBLE_EQ(panel.propsAt(7).x, 50);   // no tween from 5 on x beyond key 9's carry-over
  EXPECT_DOUBLE_EQ(panel.propsAt(9).y, 6);    // carried over
  EXPECT_DOUBLE_EQ(panel.propsAt(9).alpha, 0.5);
  const ChildSpec& caption = d.children[1];
  // The clip text holds a backslash and an 'n', which the parser turns into a line break. The
  // quotes keep the spaces inside one value.
  EXPECT_EQ(caption.text, "Two words\nand a line");
  // A single number in frames= is a range of one frame, so first and last are both 3.
  EXPECT_EQ(caption.first, 3);
  EXPECT_EQ(caption.last, 3);
  EXPECT_EQ(caption.textStyle.align, TextAlign::Centre);
}

// Covers two separate refusals: an asset folder that isn't there, and a timeline naming a picture
// that has no file. The second passes its clip text directly, so the folder needs no clips of its
// own.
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

// Asks one library for the same picture before and after a reader is installed. The second answer
// must be the real picture, so the unreadable one handed out first must not be kept as the answer
// once a reader arrives.
TEST(AssetLibraryTest, PicturesAreReadByTheReaderInstalled) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("latchkey_reader_test_" + std::to_string(::getpid()));
  fs::create_directories(dir / "pictures");
  std::ofstream(dir / "pictures" / "bar.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
    <rect width="20" height="10" fill="#ff0000"/></svg>)";
  ClassRegistry classes;
  AssetLibrary lib(classes, "clip a\nchild picture p src=bar\n", "p.clip", dir.string());
  // No drawing library: the picture exists but cannot be read, and the check says why.
  EXPECT_FALSE(lib.readsPictures());
  // Loading succeeded because it needs the file to exist, not to be readable. The caller still
  // gets an object, with width 0 and failed() set, rather than null.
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
  // The rectangle covers the whole 20 by 10 picture, so a point inside it is fully opaque.
  EXPECT_EQ(read->alphaAt({5, 5}), 255);
  EXPECT_TRUE(lib.checkAllPictures().empty());
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A part is a file of child lines that 'insert' places into a clip. The frames given on the insert
// line apply to those children that name none, and faults inside a part must lead to the part
// rather than to the clip inserting it.
TEST(AssetLibraryTest, InsertedPartsStandOnTheirFramesAndFaultsNameThePartFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "latchkey_insert_test";
  fs::create_directories(dir / "clips" / "views");
  std::ofstream(dir / "clips" / "views" / "hall.part") << "# the hall\nchild rect wall w=10 h=10\nchild rect lamp w=2 h=2 frames=3\n";
  std::ofstream(dir / "clips" / "views" / "bad.part") << "child rect wall w=10 h=10\nlabel 2 nope\n";
  ClassRegistry classes;
  AssetLibrary lib(classes, "clip house\nframes 4\ninsert views/hall.part frames=2-3\n", "house.clip", dir.string());
  // The reference points to a definition reached through the library, so lib has to outlive its
  // use.
  const ClipDefinition& d = *lib.definition("house");
  ASSERT_EQ(d.children.size(), 2u);
  EXPECT_EQ(d.children[0].first, 2);
  EXPECT_EQ(d.children[0].last, 3);
  EXPECT_EQ(d.children[1].first, 3);  // its own frames win
  // Hides the Case of the file's scope inside this test. Its fault is a fragment looked for
  // anywhere in the message, not the whole text.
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
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// Loads a text and returns the fault's message, or an empty string when it loads. The library is
// gone by the time this returns. Any exception other than AssetError passes through and fails the
// calling test. Without a dir the text can't rely on pictures or parts.
std::string loadFault(const ClassRegistry& classes, const std::string& text, const std::string& dir = {}) {
  try {
    AssetLibrary lib(classes, text, "t.clip", dir);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "";
}

// Two kinds of refusal: values that aren't finite numbers, and finite ones outside a property's
// range. Messages quote the value as it was written, such as 'NaN' or '-1e5', not as it was
// converted. 1e400 belongs to the first kind because it exceeds the largest double, about 1.8e308.
// The last two rows sit exactly on limits, such as scale=-100, alpha=0 and size=1000, and load, so
// those limits are inclusive.
TEST(AssetLibraryTest, NumbersMustBeFiniteAndSizesSane) {
  // nan and inf reached the pixel code as integers; huge sizes asked for pictures no machine holds.
  const Case cases[] = {
      {"clip a\nchild rect r w=1 h=1 x=nan\n", "t.clip:2: 'x' needs a finite number, not 'nan'"},
      {"clip a\nchild rect r w=1 h=1 y=inf\n", "t.clip:2: 'y' needs a finite number, not 'inf'"},
      {"clip a\nchild rect r w=1 h=1 x=-infinity\n", "t.clip:2: 'x' needs a finite number, not '-infinity'"},
      {"clip a\nchild rect r w=1 h=1 scale=nan\n", "t.clip:2: 'scale' needs a finite number, not 'nan'"},
      {"clip a\nchild rect r w=1 h=1 rotation=inf\n", "t.clip:2: 'rotation' needs a finite number, not 'inf'"},
      {"clip a\nchild rect r w=1 h=1 alpha=NaN\n", "t.clip:2: 'alpha' needs a finite number, not 'NaN'"},
      {"clip a\nchild rect r w=1 h=1 x=1e400\n", "t.clip:2: 'x' needs a finite number, not '1e400'"},
      {"clip a\nframes 2\nchild rect r w=1 h=1\n  key 2 x=nan\n", "t.clip:4: 'x' needs a finite number, not 'nan'"},
      {"clip a\nchild text t text=hi size=1e6\n", "t.clip:2: 'size' must lie between 0 and 1000, not '1e6'"},
      {"clip a\nchild rect r w=1 h=1 scale=100000\n", "t.clip:2: 'scale' must lie between -100 and 100, not '100000'"},
      {"clip a\nchild rect r w=1 h=1 scaleY=-1e5\n", "t.clip:2: 'scaleY' must lie between -100 and 100, not '-1e5'"},
      {"clip a\nchild rect r w=1e9 h=1\n", "t.clip:2: 'w' must lie between 0 and 100000, not '1e9'"},
      {"clip a\nchild text t width=-5\n", "t.clip:2: 'width' must lie between 0 and 100000, not '-5'"},
      {"clip a\nchild rect r w=1 h=1 alpha=2\n", "t.clip:2: 'alpha' must lie between 0 and 1, not '2'"},
      {"clip a\nchild rect r w=1 h=1 line=1e7\n", "t.clip:2: 'line' must lie between 0 and 1000, not '1e7'"},
      {"clip a\nchild rect r w=1 h=1 x=-100000 y=1e-3 scale=-100 rotation=-720 alpha=0\n", ""},
      {"clip a\nchild text t text=hi size=1000 width=100000\n", ""},
  };
  ClassRegistry classes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(loadFault(classes, c.text), c.error);
  }
}

// The cap counts clips, the outermost included: exactly kMaxNesting nested clips load, and one
// more is refused.
TEST(AssetLibraryTest, AVeryDeepChainOfClipsIsRefusedWhereItGetsTooDeepAndItsCycleIsFound) {
  // Clips are built on stage one inside the other, on the call stack: a chain deeper than the cap is a
  // fault at the line that goes too deep, even one deeper than any call stack, which the check walks
  // with a stack of its own.
  auto chain = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += "clip c" + std::to_string(i) + "\nchild clip _ src=c" + std::to_string(i + 1) + "\n";
    return text;
  };
  const int cap = static_cast<int>(AssetLibrary::kMaxNesting);
  ClassRegistry classes;
  // chain(cap - 1) and the clip appended to it make exactly cap clips, the deepest nesting
  // allowed.
  EXPECT_EQ(loadFault(classes, chain(cap - 1) + "clip c" + std::to_string(cap - 1) + "\n"), "");
  EXPECT_EQ(loadFault(classes, chain(cap) + "clip c" + std::to_string(cap) + "\n"),
            "t.clip:" + std::to_string(2 * cap) + ": clip 'c" + std::to_string(cap) + "' stands more than " +
                std::to_string(cap) + " clips deep");
  // Far deeper than the cap, to show that the check itself gets through without recursing. Only
  // the kind of fault is compared.
  const int deep = 50000;
  EXPECT_NE(loadFault(classes, chain(deep) + "clip c" + std::to_string(deep) + "\n").find("clips deep"),
            std::string::npos);
  // A chain already walked counts too when it is met again from a deeper place.
  std::string shared = chain(cap - 1) + "clip c" + std::to_string(cap - 1) + "\n" +
                       "clip z0\nchild clip _ src=z1\nclip z1\nchild clip _ src=c0\n";
  EXPECT_EQ(loadFault(classes, shared),
            "t.clip:" + std::to_string(2 * cap + 3) + ": clip 'c0' stands more than " + std::to_string(cap) +
                " clips deep");
  EXPECT_EQ(loadFault(classes, chain(10) + "clip c10\nchild clip _ src=c0\n"),
            "t.clip:22: clip 'c0' would contain itself");
}

// Keys end up sorted by frame, but each one copies its unset properties when its row is read, from
// the nearest earlier frame that has a key by then. Moving a key row in a file can therefore
// change what it shows.
TEST(AssetLibraryTest, KeysInAnyOrderStartFromTheKeyBeforeThemAtTheirTime) {
  auto defs = AssetLibrary::parseClipText(
      "clip a\nframes 9\nchild rect r w=1 h=1 x=1 y=1\n  key 7 x=7\n  key 3 y=3\n  key 5\n  key 9 y=9\n", "k.clip");
  const ChildSpec& r = defs.at(0).children.at(0);
  // Four key rows and the child line's own key on frame 1.
  ASSERT_EQ(r.keys.size(), 5u);
  const int frames[] = {1, 3, 5, 7, 9};
  for (size_t i = 0; i < r.keys.size(); ++i) EXPECT_EQ(r.keys[i].frame, frames[i]);
  // Key 7 came before key 3 existed: it starts from key 1. Key 5 starts from key 3; key 9 from key 7.
  EXPECT_DOUBLE_EQ(r.propsAt(7).y, 1);
  // Key 3 took x=1 from key 1 and set y=3. Key 5 sets nothing, so it repeats both values.
  EXPECT_DOUBLE_EQ(r.propsAt(5).y, 3);
  EXPECT_DOUBLE_EQ(r.propsAt(5).x, 1);
  EXPECT_DOUBLE_EQ(r.propsAt(9).x, 7);
  // Without a tween, a frame between two keys holds the earlier one: frame 8 shows key 7, and
  // frame 2 below shows key 1.
  EXPECT_DOUBLE_EQ(r.propsAt(8).x, 7);
  EXPECT_DOUBLE_EQ(r.propsAt(2).x, 1);
  EXPECT_EQ(loadFault(ClassRegistry{}, "clip a\nframes 9\nchild rect r w=1 h=1\n  key 7\n  key 3\n  key 7\n"),
            "t.clip:6: frame 7 has two keys");
}

namespace fs = std::filesystem;

// A scratch asset folder of its own, empty at the start of each test.
fs::path scratchAssets(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("latchkey_" + name + "_" + std::to_string(::getpid()));
  // An earlier run that had the same process id may have left files here, and a stray clip or
  // picture would change the faults a test expects.
  fs::remove_all(dir);
  fs::create_directories(dir / "clips" / "views");
  fs::create_directories(dir / "pictures");
  return dir;
}

// A picture that can be read: it states its own width and height. Single quotes inside the markup
// save escaping it in the C++ string.
const char* kSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>";

// Here the faults appear when names are resolved, after the part's children have joined the clip,
// so each child must still know the file and line it came from.
TEST(AssetLibraryTest, FaultsInAPartNameThePartFileAndItsOwnLine) {
  fs::path dir = scratchAssets("part_faults");
  std::ofstream(dir / "pictures" / "wall.svg") << kSquareSvg;
  std::ofstream(dir / "clips" / "views" / "pic.part") << "# a view\nchild picture _ src=wall\nchild picture _ src=nope\n";
  std::ofstream(dir / "clips" / "views" / "sub.part") << "\n\nchild clip _ src=missing\n";
  // The loop closes through the part: house inserts a child that is house again.
  std::ofstream(dir / "clips" / "views" / "loop.part") << "child clip _ src=house\n";
  ClassRegistry classes;
  const Case cases[] = {
      {"clip house\nframes 4\ninsert views/pic.part\n", "views/pic.part:3: picture 'nope' has no file"},
      {"clip house\nframes 4\ninsert views/sub.part\n", "views/sub.part:3: clip 'missing' is not defined"},
      {"clip house\nframes 4\ninsert views/loop.part\n", "views/loop.part:1: clip 'house' would contain itself"},
      {"clip house\nframes 4\ninsert views/pic.part frames=0\n", "t.clip:3: frames=0 must be A or A-B with 1 <= A <= B"},
      {"clip house\nframes 4\ninsert views/pic.part frames=0-3\n", "t.clip:3: frames=0-3 must be A or A-B with 1 <= A <= B"},
      {"clip house\nframes 4\ninsert views/pic.part frames=3-2\n", "t.clip:3: frames=3-2 must be A or A-B with 1 <= A <= B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The part's own file and line, not those of the clip file inserting it.
    std::string got = loadFault(classes, c.text, dir.string());
    // Looking backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the expected text. An empty dir would not do here, as parts are read
    // from the folder.
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << got;
  }
}

// Unlike Bound, this class demands a label without tying an action to it, and adds a rule of its
// own about the timeline.
class Named : public Clip {
 public:
  static void describe(ClassSpec<Named>& c) {
    c.label("shut");
    // The check returns an empty text when the timeline suits the class. Otherwise its words are
    // put after "clip 'b' (class Named)" in the fault, so they have to read on from there.
    c.checkTimeline([](const ClipDefinition& d) { return d.frameCount % 2 ? "needs an even number of frames" : ""; });
  }
};

TEST(AssetLibraryTest, LabelsAndTimelinesThatAClassNeedsAreCheckedAtLoad) {
  ClassRegistry classes;
  classes.add<Named>("Named");
  const Case cases[] = {
      {"clip a\nclass Named\nframes 2\nlabel 2 shut\n", ""},
      {"clip a\nclass Named\nframes 2\nlabel 2 shutt\n", "t.clip:1: clip 'a' (class Named) has no label 'shut'"},
      {"\nclip b\nclass Named\nframes 3\nlabel 2 shut\n", "t.clip:2: clip 'b' (class Named) needs an even number of frames"},
      {"clip c\nframes 3\n", ""},  // only the class's own definitions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(loadFault(classes, c.text), c.error);
  }
}

// Four ways for a picture to be unusable: text that isn't SVG, an empty file, markup cut off in
// the middle, and a drawing without a size.
TEST(AssetLibraryTest, ABrokenPictureIsNamedOnceWithItsReason) {
  fs::path dir = scratchAssets("broken_svg");
  std::ofstream(dir / "pictures" / "good.svg") << kSquareSvg;
  std::ofstream(dir / "pictures" / "junk.svg") << "this is no picture";
  std::ofstream(dir / "pictures" / "empty.svg");
  std::ofstream(dir / "pictures" / "cut.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect wid";
  std::ofstream(dir / "pictures" / "sizeless.svg") << "<svg xmlns='http://www.w3.org/2000/svg'><rect width='1' height='1'/></svg>";
  std::ofstream(dir / "clips" / "a.clip") << "clip a\nchild picture p src=junk\n";
  ClassRegistry classes;
  // The clip uses the broken 'junk', yet the library loads: reading pictures is left to
  // checkAllPictures and to the first use.
  AssetLibrary lib(dir.string(), classes);
  lib.setPictureReader(std::make_shared<SvgPictureReader>());
  auto faults = lib.checkAllPictures();
  // The check covers the pictures folder and not just what clips use, since 'junk' is the only
  // picture named in a clip. The readable 'good' adds no fault. Stopping here on a wrong count
  // also keeps the loop below inside the broken array.
  ASSERT_EQ(faults.size(), 4u);
  // Faults come in name order, not in the order the files were written above.
  const char* broken[] = {"cut", "empty", "junk", "sizeless"};
  for (size_t i = 0; i < faults.size(); ++i) {
    SCOPED_TRACE(faults[i]);
    std::string path = (dir / "pictures" / (std::string(broken[i]) + ".svg")).string();
    EXPECT_EQ(faults[i].rfind(path + ": ", 0), 0u);
    // The separator ': ' takes two characters, so more than four past the path leaves a reason of
    // at least three.
    EXPECT_GT(faults[i].size(), path.size() + 4);               // a reason follows
    // Searching from position 1 skips the path at the start, so any match would be a second
    // mention.
    EXPECT_EQ(faults[i].find(path, 1), std::string::npos);      // and the path stands once
  }
  EXPECT_NE(faults[3].find("no size"), std::string::npos);

  // The game says so when it first shows the picture, once.
  std::string fault;
  // A new library, because the one above has already read and reported these pictures, and this
  // part is about the first request.
  AssetLibrary fresh(dir.string(), classes);
  fresh.setPictureReader(std::make_shared<SvgPictureReader>());
  // A broken picture still comes back as an object rather than null; the reason arrives through
  // the second argument.
  EXPECT_NE(fresh.picture("junk", &fault), nullptr);
  EXPECT_EQ(fault.rfind((dir / "pictures" / "junk.svg").string() + ": ", 0), 0u) << fault;
  // Emptied so that a second report of the same picture would be noticed.
  fault.clear();
  fresh.picture("junk", &fault);
  EXPECT_EQ(fault, "");
  fresh.picture("good", &fault);
  EXPECT_EQ(fault, "");
}

// Runs twice, first with no clips folder and then with an empty one. Both must give a message that
// starts with the path of the clips folder, not of the asset folder around it.
TEST(AssetLibraryTest, AFolderWithoutClipsSaysWhichFolder) {
  fs::path dir = scratchAssets("no_clips");
  fs::remove_all(dir / "clips");
  ClassRegistry classes;
  for (bool emptyClips : {false, true}) {
    if (emptyClips) fs::create_directories(dir / "clips");
    try {
      AssetLibrary lib(dir.string(), classes);
      ADD_FAILURE() << "loaded a folder without timelines";
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind((dir / "clips").string() + ": no clip", 0), 0u) << e.what();
    }
  }
}

// The clip files are parsed side by side; what a folder of many reports is still what reading them in
// name order gives: the first faulty file's fault, or the first clip defined twice, whichever comes first.
TEST(AssetLibraryTest, ManyClipFilesReportTheFaultTheirOrderGives) {
  namespace fs = std::filesystem;
  // The files are laid over a base of twelve good ones: a name already there replaces that file.
  // The first row changes nothing and must load.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    const char* fault;                                       // nullptr: it loads
  } cases[] = {
      {"twelve clip files", {}, nullptr},
      {"two faulty files: the first in order",
       {{"c07.clip", "clip x7\nframes 0\n"}, {"c03.clip", "clip x3\nbogus\n"}},
       "c03.clip:2: unknown statement 'bogus'"},
      {"a clip defined twice before a faulty file",
       {{"c02.clip", "clip c01\n"}, {"c09.clip", "clip x9\nbogus\n"}},
       "c02.clip:1: clip 'c01' is already defined at "},
      {"a faulty file before a clip defined twice",
       {{"c02.clip", "clip x2\nbogus\n"}, {"c09.clip", "clip c01\n"}},
       "c02.clip:2: unknown statement 'bogus'"},
  };
  ClassRegistry classes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = fs::temp_directory_path() / ("latchkey_many_clips_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "clips");
    // Each base file defines one clip named after itself, c01 to c12. The leading zero makes name
    // order the same as number order, which the expected faults depend on.
    for (int i = 1; i <= 12; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "c%02d", i);
      std::ofstream(dir / "clips" / (std::string(name) + ".clip")) << "clip " << name << "\nframes 3\n";
    }
    // Written after the base files, since opening the stream empties an existing file. In the
    // second row c07 and c03 are both faulty and c03 comes first. In the third, c02 defines c01
    // again, which counts before the bad statement in c09; the fourth swaps the two kinds of
    // fault.
    for (const auto& [name, text] : c.files) std::ofstream(dir / "clips" / name) << text;
    try {
      AssetLibrary lib(dir.string(), classes);
      // Reached only when the folder loaded, which is right just for the row that expects no
      // fault.
      EXPECT_EQ(c.fault, nullptr);
      for (int i = 1; i <= 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c%02d", i);
        EXPECT_NE(lib.definition(name), nullptr) << name;
      }
    } catch (const AssetError& e) {
      // Stops before the search below, which must not be given a null pointer.
      ASSERT_NE(c.fault, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
    // All rows share one folder name, so it is cleared for the next one.
    fs::remove_all(dir);
  }
}

}  // namespace
