// Asset files are edited by people without a rebuild, so they are input: files of any kind and size,
// headers that lie, pictures of any size, chains of clips of any depth.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_process.h"
#include "sound.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("latchkey_hostile_" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A PCM WAV whose header says `claimed` data bytes at `byteRate`, followed by `actual` bytes.
std::string wav(uint32_t byteRate, uint32_t claimed, size_t actual) {
  std::string s = "RIFF";
  put32(s, 0xFFFFFFFF);
  s += "WAVEfmt ";
  put32(s, 16);
  s += std::string("\x01\x00\x01\x00", 4);  // PCM, mono
  put32(s, byteRate);                        // sample rate = byte rate at one byte a sample
  put32(s, byteRate);
  s += std::string("\x01\x00\x08\x00", 4);  // block align 1, 8 bits
  s += "data";
  put32(s, claimed);
  s += std::string(actual, '\x80');
  return s;
}

// The recorder's idea of how long a sound plays, for WAV headers that lie or pieces that are long.
TEST(HostileSoundTest, ASoundEndsWhenItsDataEndsAndAnEndlessLoopNeverOverflows) {
  fs::path dir = scratch("sounds");
  struct Case {
    const char* what;
    std::string bytes;
    int loops;
    int64_t stillPlayingAtUs, silentAtUs;  // -1: not checked
  } cases[] = {
      // 0xFFFFFFFF bytes claimed, one second there: it ends after that second.
      {"a data size of 0xFFFFFFFF", wav(8000, 0xFFFFFFFF, 8000), 1, 900000, 1100000},
      // An hour and a half of music (a slow rate keeps the file small), looped "forever".
      {"a long piece looped endlessly", wav(1, 5400, 5400), INT_MAX, int64_t(1e12), -1},
      {"a claimed size looped endlessly", wav(8000, 0xFFFFFFFF, 8000), INT_MAX, int64_t(1e12), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = dir / "s.wav";
    std::ofstream(file, std::ios::binary) << c.bytes;
    int64_t now = 1000;
    lk::RecordingSound sound(&now);
    int ch = sound.start("s", file.string(), 0, c.loops, 1);
    now = c.stillPlayingAtUs;
    EXPECT_TRUE(sound.playing(ch));
    if (c.silentAtUs >= 0) {
      now = c.silentAtUs;
      EXPECT_FALSE(sound.playing(ch));
    }
  }
}

// A copy of the game's assets made of links to its files, so that a case changes one file cheaply.
fs::path assetFarm(const std::string& name) {
  fs::path dir = scratch(name) / "assets";
  fs::create_directories(dir);
  for (auto& e : fs::recursive_directory_iterator(GAME_ASSETS)) {
    fs::path to = dir / fs::relative(e.path(), GAME_ASSETS);
    if (e.is_directory()) fs::create_directories(to);
    else fs::create_symlink(e.path(), to);
  }
  return dir;
}

// Replaces an asset by something else.
void fifo(const fs::path& p) {
  fs::remove(p);
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
}
void linkTo(const fs::path& p, const fs::path& target) {
  fs::remove_all(p);
  fs::create_symlink(target, p);
}
void folder(const fs::path& p) {
  fs::remove(p);
  fs::create_directories(p / "inside");
}
void text(const fs::path& p, const std::string& t) {
  fs::remove(p);
  std::ofstream(p, std::ios::binary) << t;
}
void sparse(const fs::path& p, uintmax_t bytes) {
  text(p, "");
  fs::resize_file(p, bytes);
}

// `first`, then `depth` lines each indented one space deeper than the one before.
std::string staircase(const std::string& first, int depth) {
  std::string out = first + "\n";
  for (int i = 1; i <= depth; ++i) out += std::string(static_cast<size_t>(i), ' ') + "x\n";
  return out;
}

std::string svgEmbedding(const std::string& image) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="800" )"
         R"(height="480"><image width="800" height="480" xlink:href=")" + image + R"("/></svg>)";
}

// A PNG's first bytes, as far as its header: its signature and the size its IHDR claims.
std::string pngHeader(uint32_t w, uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {w, h})
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  s += std::string("\x08\x06\0\0\0", 5);
  return s;
}

std::string base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < bytes.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? abc[v & 63] : '=';
  }
  return out;
}

// Runs the game on `assets` (headless with `script`; empty: --check-assets) and expects it to stop with
// exit 1 and `fault` in what it printed, without hanging or crashing.
void expectFault(const fs::path& assets, const std::string& script, const std::string& fault) {
  fs::path file = assets.parent_path() / "s.script";
  std::ofstream(file) << script;
  std::vector<std::string> args{LATCHKEY_EXE, "--assets", assets.string()};
  if (!script.empty()) args.insert(args.end(), {"--headless", "--script", file.string()});
  else args.push_back("--check-assets");
  ProcessResult r = runProcess(args, 30000, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find(fault), std::string::npos) << r.output;
}

// Every kind of hostile asset file stops the game with "FILE: fault" and exit 1, at start-up or where
// the file is first used, and never hangs, reads without end or crashes.
TEST(HostileAssetsTest, EveryHostileFileIsAFaultNamingItAndExitOne) {
  std::string chain;
  for (int i = 0; i < 100; ++i)
    chain += "clip Deep" + std::to_string(i) + "\nchild clip _ src=Deep" + std::to_string(i + 1) + "\n";
  chain += "clip Deep100\n";
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
  for (char e = 'b'; e <= 'j'; ++e) {
    laughs += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(e - 1) + ";";
    laughs += "\">";
  }
  laughs += R"(]><svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><text>&j;</text></svg>)";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string fault;                       // what the message says, after the file's name
    const char* script = "wait 100\n";      // played headless; empty: --check-assets
  } cases[] = {
      {"a clip file that is a FIFO", [](auto& a) { fifo(a / "clips/extra.clip"); },
       "clips/extra.clip: is not a regular file"},
      {"a clip file that is /dev/zero", [](auto& a) { linkTo(a / "clips/extra.clip", "/dev/zero"); },
       "clips/extra.clip: is not a regular file"},
      {"a clip file that is a folder", [](auto& a) { folder(a / "clips/extra.clip"); },
       "clips/extra.clip: is not a regular file"},
      {"a huge clip file", [](auto& a) { sparse(a / "clips/extra.clip", 9u << 20); },
       "clips/extra.clip: is 9437184 bytes, more than the"},
      {"a loop of links for a clip file",
       [](auto& a) {
         linkTo(a / "clips/extra.clip", a / "clips/loop.clip");
         linkTo(a / "clips/loop.clip", a / "clips/extra.clip");
       },
       "clips/extra.clip: cannot be read"},
      {"a part that is a FIFO", [](auto& a) { fifo(a / "clips/views/f1.part"); },
       "clips/views/f1.part: is not a regular file"},
      {"a part that is /dev/zero", [](auto& a) { linkTo(a / "clips/views/f1.part", "/dev/zero"); },
       "clips/views/f1.part: is not a regular file"},
      {"sounds.txt as a FIFO", [](auto& a) { fifo(a / "sounds/sounds.txt"); },
       "sounds/sounds.txt: is not a regular file"},
      {"sounds.txt as /dev/zero", [](auto& a) { linkTo(a / "sounds/sounds.txt", "/dev/zero"); },
       "sounds/sounds.txt: is not a regular file"},
      {"the music as a FIFO", [](auto& a) { fifo(a / "sounds/bg.ogg"); }, "sounds/bg.ogg: is not a regular file"},
      {"the music as /dev/zero", [](auto& a) { linkTo(a / "sounds/bg.ogg", "/dev/zero"); },
       "sounds/bg.ogg: is not a regular file"},
      {"the music as a folder", [](auto& a) { folder(a / "sounds/bg.ogg"); }, "sounds/bg.ogg: is not a regular file"},
      {"a huge music file", [](auto& a) { sparse(a / "sounds/bg.ogg", 600u << 20); }, "sounds/bg.ogg: is 629145600"},
      {"a picture as a FIFO", [](auto& a) { fifo(a / "pictures/title_bg.svg"); },
       "pictures/title_bg.svg: is not a regular file"},
      {"a picture as /dev/zero", [](auto& a) { linkTo(a / "pictures/title_bg.svg", "/dev/zero"); },
       "pictures/title_bg.svg: is not a regular file"},
      {"a picture as a folder", [](auto& a) { folder(a / "pictures/title_bg.svg"); },
       "pictures/title_bg.svg: is not a regular file"},
      {"an empty picture", [](auto& a) { text(a / "pictures/title_bg.svg", ""); }, "pictures/title_bg.svg: is empty"},
      {"a huge picture file", [](auto& a) { sparse(a / "pictures/title_bg.svg", 17u << 20); },
       "pictures/title_bg.svg: is 17825792 bytes"},
      {"a loop of links for a picture", [](auto& a) { linkTo(a / "pictures/title_bg.svg", a / "pictures/title_bg.svg"); },
       "pictures/title_bg.svg: cannot be read"},
      {"a loop of links for a picture, checked", [](auto& a) { linkTo(a / "pictures/title_bg.svg", a / "pictures/title_bg.svg"); },
       "pictures/title_bg.svg: cannot be read", ""},
      {"a picture whose view box asks for a huge raster",
       [](auto& a) {
         text(a / "pictures/title_bg.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100000 100000"><rect width="9" height="9"/></svg>)");
       },
       "pictures/title_bg.svg: the picture is 100000 x 100000 units, more than 8192 a side or 64 M pixels"},
      {"a picture embedding a huge PNG",
       [](auto& a) {
         text(a / "pictures/title_bg.svg", svgEmbedding("data:image/png;base64," + base64(pngHeader(30000, 30000))));
       },
       "pictures/title_bg.svg: an image inside it is 30000 x 30000 pixels"},
      {"a picture linking a FIFO beside it",
       [](auto& a) {
         fifo(a / "pictures/pipe.png");
         text(a / "pictures/title_bg.svg", svgEmbedding("pipe.png"));
       },
       "pictures/pipe.png: is not a regular file"},
      {"a picture linking a huge PNG beside it",
       [](auto& a) {
         text(a / "pictures/big.png", pngHeader(20000, 20000));
         text(a / "pictures/title_bg.svg", svgEmbedding("big.png"));
       },
       "pictures/title_bg.svg: an image inside it is 20000 x 20000 pixels"},
      {"a picture of entities that expand a billion times", [=](auto& a) { text(a / "pictures/title_bg.svg", laughs); },
       "pictures/title_bg.svg: declares entities"},
      {"a chain of clips deeper than the cap", [=](auto& a) { text(a / "clips/deep.clip", chain); },
       "clips/deep.clip:128: clip 'Deep64' stands more than 64 clips deep"},
      {"a view row of the house naming no view, checked",
       [](auto& a) { text(a / "house/views.house", "# the views\nview main kind=room right=f99\n"); },
       "house/views.house:2: right=f99 names no view", ""},
      {"frames over their cap", [](auto& a) { text(a / "clips/extra.clip", "clip Extra\nframes 200000\n"); },
       "clips/extra.clip:2: frames must lie between 1 and 100000, not 200000"},
      {"a clip line of bytes that are not UTF-8", [](auto& a) { text(a / "clips/extra.clip", "clip Extra\n# \xff\xfe\n"); },
       "clips/extra.clip:2: is not UTF-8 text"},
      {"a house file indented 1400 deep", [](auto& a) { text(a / "house/flags.house", staircase("flag deep", 1400)); },
       "house/flags.house:2: a flag row has no indented lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path assets = assetFarm("farm");
    c.make(assets);
    expectFault(assets, c.script, c.fault);
  }
}

// The house's tables are asset files like any other, whichever of them there are: each kind of hostile
// file in the place of each of them.
TEST(HostileAssetsTest, EveryHouseFileIsReadOnlyAsARegularUtf8FileWithinItsCap) {
  struct Kind {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string fault;  // after the file's name
  } kinds[] = {
      {"a FIFO", [](auto& p) { fifo(p); }, ": is not a regular file"},
      {"/dev/zero", [](auto& p) { linkTo(p, "/dev/zero"); }, ": is not a regular file"},
      {"a folder", [](auto& p) { folder(p); }, ": is not a regular file"},
      {"9 MB", [](auto& p) { sparse(p, 9u << 20); }, ": is 9437184 bytes, more than the"},
      {"Latin-1", [](auto& p) { text(p, "# ferm\xe9\x65\n"); }, ":1: is not UTF-8 text"},
      // Each table's own reader says what is wrong with the lines; none may crash on their depth.
      {"indented 1400 deep", [](auto& p) { text(p, staircase("x", 1400)); }, ":"},
  };
  int files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(GAME_ASSETS) / "house")) {
    if (e.path().extension() != ".house") continue;
    ++files;
    const std::string name = "house/" + e.path().filename().string();
    for (const Kind& k : kinds) {
      SCOPED_TRACE(name + " as " + k.what);
      fs::path assets = assetFarm("house");
      k.make(assets / name);
      expectFault(assets, "wait 100\n", name + k.fault);
    }
  }
  EXPECT_GT(files, 0);
}

// The title's pictures are read and drawn on other threads while the game prepares: a broken one is
// still the fault of the frame that first shows it, and a fault in the house's tables, read meanwhile,
// is still the one start-up reports.
TEST(HostileAssetsTest, TheTitlesPicturesDrawnWhileTheGameStartsKeepTheirFaultsInPlace) {
  const std::string noSize = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // replaced, with their text
    std::string fault;
  };
  const Case cases[] = {
      {"the background", {{"pictures/title_bg.svg", noSize}},
       "s.script:1: the game met a fault: ASSETS/pictures/title_bg.svg: the picture has no size"},
      {"a button's face", {{"pictures/btn_play.svg", "<svg"}}, "s.script:1: the game met a fault: ASSETS/pictures/btn_play.svg: "},
      {"a table and the background",
       {{"pictures/title_bg.svg", noSize}, {"house/doors.house", "row broken\n"}},
       "latchkey: ASSETS/house/doors.house:1: unknown statement 'row'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path assets = assetFarm("first_screen");
    for (const auto& [file, content] : c.files) text(assets / file, content);
    std::string fault = c.fault;
    fault.replace(fault.find("ASSETS"), 6, assets.string());
    expectFault(assets, "wait 34\nexpect pixel 0 0 #000000 255\n", fault);
  }
}

// A picture that is broken but not empty is found where it is first shown: the study's own background
// here, drawn ahead for the next view before anything asked for it by name.
TEST(HostileAssetsTest, APictureBrokenInsideIsAFaultWhereItIsFirstShown) {
  fs::path assets = assetFarm("first_use");
  text(assets / "pictures/view_f1.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)");
  ProcessResult r = runProcess({LATCHKEY_EXE, "--assets", assets.string(), "--headless", "--script",
                                std::string(GAME_SCRIPTS) + "/nav_hotspots_f1.script"},
                               60000, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("pictures/view_f1.svg: the picture has no size"), std::string::npos) << r.output;
}

}  // namespace
