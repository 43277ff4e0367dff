// The SDL2_mixer backend on SDL's dummy audio driver: real mixer channels, no sound card.
#include "sdl_sound.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lk {
namespace {

namespace fs = std::filesystem;

void put16(std::ofstream& o, uint16_t v) { o.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.put(char((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit 44.1 kHz tone of `ms` milliseconds.
std::string writeWav(const std::string& name, int ms) {
  fs::path p = fs::temp_directory_path() / ("lk_sdl_sound_" + std::to_string(::getpid()) + "_" + name);
  uint32_t frames = 44100u * ms / 1000u;
  std::ofstream o(p, std::ios::binary);
  o.write("RIFF", 4);
  put32(o, 36 + frames * 2);
  o.write("WAVEfmt ", 8);
  put32(o, 16);
  put16(o, 1);
  put16(o, 1);
  put32(o, 44100);
  put32(o, 44100 * 2);
  put16(o, 2);
  put16(o, 16);
  o.write("data", 4);
  put32(o, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) put16(o, uint16_t(int16_t((i % 100) * 200 - 10000)));
  return p.string();
}

class SdlSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    longWav = writeWav("long.wav", 3000);
  }
  void TearDown() override { fs::remove(longWav); }
  std::string longWav;
};

TEST_F(SdlSoundTest, OpensTheDummyDeviceAndPlays) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  EXPECT_NEAR(s.lengthMs(longWav), 3000, 1);
  int a = s.start("a", longWav, 0, 1, 1);
  int b = s.start("b", longWav, 0, 1, 0.5);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(s.playing(a));
  EXPECT_TRUE(s.playing(b));
  s.stop(a);
  EXPECT_FALSE(s.playing(a));
  EXPECT_TRUE(s.playing(b));
}

TEST_F(SdlSoundTest, MissingFileAndStartsPastTheEndPlayNothing) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  EXPECT_EQ(s.start("x", "/nonexistent/x.wav", 0, 1, 1), -1);
  EXPECT_EQ(s.start("x", "/nonexistent/x.wav", 0, 1, 1), -1);  // the failure is remembered, not retried
  EXPECT_EQ(s.start("a", longWav, 3000, 1, 1), -1);
  EXPECT_EQ(s.start("a", longWav, 1e9, 1, 1), -1);
  int mid = s.start("a", longWav, 2999.5, 1, 1);  // the last frames still play
  EXPECT_GE(mid, 0);
  EXPECT_TRUE(s.playing(mid));
}

TEST_F(SdlSoundTest, MoreThanEightChannelsAtOnce) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  std::vector<int> ids;
  for (int i = 0; i < SdlMixerSound::kMixerChannels; ++i) ids.push_back(s.start("a", longWav, i * 10.0, 1, 1));
  for (int id : ids) {
    EXPECT_GE(id, 0);
    EXPECT_TRUE(s.playing(id));
  }
  // Every channel busy: the next start is refused rather than cutting one off.
  EXPECT_EQ(s.start("a", longWav, 0, 1, 1), -1);
  for (int id : ids) EXPECT_TRUE(s.playing(id));
}

TEST_F(SdlSoundTest, StaleIdNeverReachesTheSoundThatReusedItsChannel) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  int old = s.start("a", longWav, 500, 1, 1);
  s.stop(old);
  int now = s.start("b", longWav, 0, 1, 1);  // takes the freed mixer channel
  ASSERT_GE(now, 0);
  s.stop(old);
  s.setVolume(old, 0);
  EXPECT_FALSE(s.playing(old));
  EXPECT_TRUE(s.playing(now));
}

TEST_F(SdlSoundTest, HugeLoopCountsAndVolumesOutOfRangeAreClamped) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  int forever = s.start("bg", longWav, 0, INT_MAX, 7);
  int zero = s.start("a", longWav, 0, 0, -3);  // plays once, silently
  EXPECT_TRUE(s.playing(forever));
  EXPECT_TRUE(s.playing(zero));
  s.setVolume(forever, 2);
  EXPECT_TRUE(s.playing(forever));
}

TEST_F(SdlSoundTest, StopAllHaltsEveryChannel) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  int a = s.start("a", longWav, 0, 3, 1);
  int b = s.start("b", longWav, 1000, 1, 1);
  s.stopAll();
  EXPECT_FALSE(s.playing(a));
  EXPECT_FALSE(s.playing(b));
  EXPECT_GE(s.start("c", longWav, 0, 1, 1), 0);  // still usable afterwards
}

// The game's music takes a quarter of a second to decode: starts made at once are held until it is.
TEST_F(SdlSoundTest, StartsOfAPreparedFileBeforeItIsDecodedPlayOnceItIs) {
  const std::string music = std::string(GAME_ASSETS) + "/sounds/bg.ogg";
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  s.prepare({music, longWav});
  int kept = s.start("bg", music, 0, INT_MAX, 1);
  int stopped = s.start("bg", music, 0, 1, 1);
  int quietened = s.start("bg", music, 0, 1, 1);
  int cleared = s.start("bg", music, 1e9, 1, 1);  // past the end: plays nothing once decoded
  for (int id : {kept, stopped, quietened, cleared}) {
    EXPECT_GE(id, 0);
    EXPECT_TRUE(s.playing(id));
  }
  EXPECT_NE(kept, stopped);
  s.stop(stopped);
  s.setVolume(quietened, 0);
  EXPECT_FALSE(s.playing(stopped));
  EXPECT_GT(s.lengthMs(music), 1000);  // waits for the decoding
  EXPECT_TRUE(s.playing(kept));
  EXPECT_TRUE(s.playing(quietened));
  EXPECT_FALSE(s.playing(stopped));
  EXPECT_FALSE(s.playing(cleared));
  EXPECT_NEAR(s.lengthMs(longWav), 3000, 1);
  int later = s.start("a", longWav, 0, 1, 1);
  EXPECT_TRUE(s.playing(later));
  EXPECT_NE(later, kept);
}

TEST_F(SdlSoundTest, APreparedFileThatCannotBeDecodedPlaysNothing) {
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  s.prepare({"/nonexistent/x.ogg"});
  int id = s.start("x", "/nonexistent/x.ogg", 0, 1, 1);
  EXPECT_EQ(s.lengthMs("/nonexistent/x.ogg"), -1);
  EXPECT_FALSE(s.playing(id));
  EXPECT_EQ(s.start("x", "/nonexistent/x.ogg", 0, 1, 1), -1);
}

TEST_F(SdlSoundTest, StopAllDropsHeldStartsAndClosingWaitsForTheDecoder) {
  const std::string music = std::string(GAME_ASSETS) + "/sounds/bg.ogg";
  {
    SdlMixerSound s;
    ASSERT_TRUE(s.open());
    s.prepare({music});
    int id = s.start("bg", music, 0, 1, 1);
    s.stopAll();
    EXPECT_FALSE(s.playing(id));
    EXPECT_GT(s.lengthMs(music), 1000);
    EXPECT_FALSE(s.playing(id));
  }
  SdlMixerSound closedEarly;  // destroyed while its decoder runs
  closedEarly.prepare({music});
  closedEarly.start("bg", music, 0, 1, 1);
}

// The music is two minutes: decoded whole at the device's rate it would be 23 MB held for the whole run.
TEST_F(SdlSoundTest, TheGamesMusicPlaysAsAStreamWithoutItsDecodingHeld) {
  const std::string music = std::string(GAME_ASSETS) + "/sounds/bg.ogg";
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  s.prepare({music, longWav});
  int bg = s.start("bg", music, 0, INT_MAX, 1);
  EXPECT_GT(s.lengthMs(music), 120000);
  EXPECT_TRUE(s.playing(bg));
  // The short sound is decoded whole (3 s of 44.1 kHz stereo), the music not at all.
  EXPECT_NEAR(s.lengthMs(longWav), 3000, 1);
  EXPECT_LT(s.decodedBytes(), size_t{1} << 20);
  EXPECT_GE(s.decodedBytes(), 3 * 44100 * 4 - 4);
  s.setVolume(bg, 0.2);
  EXPECT_TRUE(s.playing(bg));
  s.stop(bg);
  EXPECT_FALSE(s.playing(bg));
}

// With every sound streamed: one start has the stream, a start while it is taken plays decoded whole,
// and ids of the stream's earlier starts never reach its later one.
TEST_F(SdlSoundTest, AStreamedSoundStartedTwicePlaysTwice) {
  SdlMixerSound s(0);
  ASSERT_TRUE(s.open());
  EXPECT_NEAR(s.lengthMs(longWav), 3000, 1);
  EXPECT_EQ(s.start("a", longWav, 3000, 1, 1), -1);  // past the end
  EXPECT_EQ(s.start("x", "/nonexistent/x.ogg", 0, 1, 1), -1);
  int first = s.start("a", longWav, 500, INT_MAX, 1);
  ASSERT_GE(first, 0);
  EXPECT_EQ(s.decodedBytes(), 0u);
  int second = s.start("a", longWav, 0, 1, 1);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_GT(s.decodedBytes(), 0u);
  EXPECT_TRUE(s.playing(first));
  EXPECT_TRUE(s.playing(second));
  s.stop(first);
  EXPECT_FALSE(s.playing(first));
  EXPECT_TRUE(s.playing(second));
  int third = s.start("a", longWav, 0, 2, 1);  // the stream is free again
  ASSERT_GE(third, 0);
  s.stop(first);
  s.setVolume(first, 0);
  EXPECT_TRUE(s.playing(third));
  s.stopAll();
  EXPECT_FALSE(s.playing(second));
  EXPECT_FALSE(s.playing(third));
  EXPECT_GE(s.start("a", longWav, 0, 1, 1), 0);
}

TEST_F(SdlSoundTest, WithoutAnAudioDeviceEverythingIsSilent) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  SdlMixerSound s;
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.start("a", longWav, 0, 1, 1), -1);
  EXPECT_FALSE(s.playing(0));
  s.stop(0);
  s.setVolume(0, 1);
  s.stopAll();
  EXPECT_EQ(s.lengthMs(longWav), -1);
}

}  // namespace
}  // namespace lk
