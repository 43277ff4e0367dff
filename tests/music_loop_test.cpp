// The shipped music, decoded as the game's mixer decodes it: two to three minutes long, and looping
// without a click (the step from its last sample to its first is one the piece takes anyway). The
// recorder reads the lengths of the Ogg Vorbis sounds from their pages.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ogg_length.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
const fs::path kSounds = fs::path(GAME_ASSETS) / "sounds";
constexpr int kRate = 44100;

// The whole file as mono 16-bit samples at kRate, through SDL_mixer on the dummy device.
class Decoder : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
  }
  void TearDown() override {
    Mix_CloseAudio();
    SDL_Quit();
  }
  static std::vector<int16_t> decode(const fs::path& file) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) return {};
    const auto* p = reinterpret_cast<const int16_t*>(chunk->abuf);
    std::vector<int16_t> samples(p, p + chunk->alen / 2);
    Mix_FreeChunk(chunk);
    return samples;
  }
};

// How far the loop jumps where it wraps, against the piece's own steps from one sample to the next:
// the share of those steps that are at least as large (a click is larger than all but a few).
double shareOfStepsAsLargeAsTheSeam(const std::vector<int16_t>& s) {
  int seam = std::abs(int(s.front()) - int(s.back()));
  size_t larger = 0;
  for (size_t i = 1; i < s.size(); ++i) larger += std::abs(int(s[i]) - int(s[i - 1])) >= seam;
  return double(larger) / double(s.size() - 1);
}

// A 16-bit mono WAV of a 440 Hz tone, `seconds` long, at kRate.
fs::path writeTone(const std::string& name, double seconds) {
  fs::path p = fs::temp_directory_path() / ("lk_music_loop_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream o(p, std::ios::binary);
  uint32_t frames = uint32_t(seconds * kRate);
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) o.put(char((v >> (8 * i)) & 0xFF));
  };
  o.write("RIFF", 4), put(36 + frames * 2, 4), o.write("WAVEfmt ", 8), put(16, 4), put(1, 2), put(1, 2);
  put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2), o.write("data", 4), put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) put(uint16_t(int16_t(12000 * std::sin(2 * M_PI * 440 * i / kRate))), 2);
  return p;
}

TEST_F(Decoder, TheMusicLastsTwoToThreeMinutes) {
  std::vector<int16_t> music = decode(kSounds / "bg.ogg");
  ASSERT_FALSE(music.empty()) << Mix_GetError();
  double seconds = double(music.size()) / kRate;
  EXPECT_GE(seconds, 120);
  EXPECT_LE(seconds, 180);
}

TEST_F(Decoder, TheMusicLoopsWithoutAClick) {
  std::vector<int16_t> music = decode(kSounds / "bg.ogg");
  ASSERT_GT(music.size(), size_t(kRate));
  // The seam's step is one the music itself takes at least every few hundred samples.
  EXPECT_GT(shareOfStepsAsLargeAsTheSeam(music), 0.01)
      << "last " << music.back() << ", first " << music.front();
}

TEST_F(Decoder, AToneCutMidCycleClicks) {
  // 0.1 s of 440 Hz ends 44 cycles and a fraction in: its last sample stands far from its first.
  fs::path tone = writeTone("cut.wav", 0.1013);
  std::vector<int16_t> cut = decode(tone);
  fs::remove(tone);
  ASSERT_FALSE(cut.empty());
  EXPECT_LT(shareOfStepsAsLargeAsTheSeam(cut), 0.01);
}

TEST(OggVorbisLength, ComesFromTheFilesPages) {
  EXPECT_NEAR(oggVorbisLengthUs((kSounds / "bg.ogg").string()) / 1e6, 132.0, 0.01);
  for (const char* effect : {"collect.ogg", "door.ogg", "fix.ogg", "pop.ogg", "key.ogg", "num sound.ogg"}) {
    SCOPED_TRACE(effect);
    int64_t us = oggVorbisLengthUs((kSounds / effect).string());
    EXPECT_GT(us, 50'000);
    EXPECT_LT(us, 2'000'000);
  }
  fs::path tone = writeTone("plain.wav", 0.5);
  EXPECT_EQ(oggVorbisLengthUs(tone.string()), -1);  // not Ogg
  fs::remove(tone);
  EXPECT_EQ(oggVorbisLengthUs((kSounds / "sounds.txt").string()), -1);
  EXPECT_EQ(oggVorbisLengthUs((kSounds / "missing.ogg").string()), -1);
  EXPECT_EQ(oggVorbisLengthUs(kSounds.string()), -1);  // a folder
}

TEST(OggVorbisLength, ALastPageClaimingAgesIsNoLength) {
  // A real first page, then a last page whose granule position says 2^64 - 2 samples.
  std::ifstream in(kSounds / "collect.ogg", std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  fs::path file = fs::temp_directory_path() / ("lk_music_loop_" + std::to_string(::getpid()) + "_ages.ogg");
  std::ofstream out(file, std::ios::binary);
  out << head.substr(0, size_t(in.gcount())) << std::string("OggS\0\0", 6) << std::string(1, '\xFE')
      << std::string(7, '\xFF') << std::string(19, '\0');
  out.close();
  EXPECT_EQ(oggVorbisLengthUs(file.string()), -1);
  fs::remove(file);
}

}  // namespace
}  // namespace lk
