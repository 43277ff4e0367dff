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

}  // namespace
