// The SDL2_mixer backend on SDL's dummy audio driver: real mixer channels, no sound card.
#include "sdl_sound.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ogg_length.h"
#include "own_rate_voices.h"
#include "sdl_library.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

void put16(std::ofstream& o, uint16_t v) { o.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.put(char((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit WAV of these samples.
std::string writeWav(const std::string& name, int rate, const std::vector<int16_t>& samples) {
  fs::path p = fs::temp_directory_path() / ("lk_sdl_sound_" + std::to_string(::getpid()) + "_" + name);
  uint32_t frames = static_cast<uint32_t>(samples.size());
  std::ofstream o(p, std::ios::binary);
  o.write("RIFF", 4);
  put32(o, 36 + frames * 2);
  o.write("WAVEfmt ", 8);
  put32(o, 16);
  put16(o, 1);
  put16(o, 1);
  put32(o, uint32_t(rate));
  put32(o, uint32_t(rate) * 2);
  put16(o, 2);
  put16(o, 16);
  o.write("data", 4);
  put32(o, frames * 2);
  for (int16_t v : samples) put16(o, uint16_t(v));
  return p.string();
}

// A mono 16-bit 44.1 kHz tone of `ms` milliseconds.
std::string writeWav(const std::string& name, int ms) {
  std::vector<int16_t> samples(44100u * ms / 1000u);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i % 100) * 200 - 10000);
  return writeWav(name, 44100, samples);
}

// A sine of amplitude kTone and a period of kPeriod frames, at any rate: low enough for any
// interpolation to follow it closely, and a whole number of periods loops without a step.
constexpr double kTone = 8000;
constexpr int kPeriod = 50;
double toneAt(double frame) { return kTone * std::sin(2 * M_PI * frame / kPeriod); }
std::vector<int16_t> tone(size_t frames) {
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = int16_t(std::lround(toneAt(double(i))));
  return samples;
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

// The music is two minutes: decoded whole at the device's rate it would be 23 MB held for the whole run,
// at its own 22050 Hz mono it is a quarter of that.
TEST_F(SdlSoundTest, TheGamesMusicIsHeldAtItsOwnRateNotTheDevices) {
  const std::string music = std::string(GAME_ASSETS) + "/sounds/bg.ogg";
  SdlMixerSound s;
  ASSERT_TRUE(s.open());
  s.prepare({music, longWav});
  int bg = s.start("bg", music, 0, INT_MAX, 1);
  EXPECT_GT(s.lengthMs(music), 120000);
  EXPECT_TRUE(s.playing(bg));
  // The short sound is decoded whole (3 s of 44.1 kHz stereo), the music not at the device's rate.
  EXPECT_NEAR(s.lengthMs(longWav), 3000, 1);
  EXPECT_LT(s.decodedBytes(), size_t{1} << 20);
  EXPECT_GE(s.decodedBytes(), 3 * 44100 * 4 - 4);
  // Two bytes a frame: every frame of the file, once.
  double frames = double(oggVorbisLengthUs(music)) * 22050 / 1e6;
  EXPECT_NEAR(double(s.ownRateBytes()), 2 * frames, 2);
  EXPECT_NEAR(s.lengthMs(music), frames / 22.05, 0.1);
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
  // Both play from the one copy held at its own rate (3 s of 44.1 kHz mono).
  EXPECT_EQ(s.decodedBytes(), 0u);
  EXPECT_EQ(s.ownRateBytes(), 3u * 44100 * 2);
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

// What the mixer sends to the device, from SDL2_mixer's last hook (on the audio thread).
struct DeviceTap {
  std::mutex mutex;
  std::vector<int16_t> samples;
  static void SDLCALL take(void* tap, Uint8* stream, int len) {
    auto* self = static_cast<DeviceTap*>(tap);
    const auto* from = reinterpret_cast<const int16_t*>(stream);
    std::lock_guard lock(self->mutex);
    self->samples.insert(self->samples.end(), from, from + len / 2);
  }
};

// A held 22 kHz mono sound on the device's 44.1 kHz stereo, started from an offset and looped: every
// play from the offset, straight on from the end, the same on both channels, then silence.
TEST_F(SdlSoundTest, AHeldMonoSoundIsHeardAtTheDevicesRateLoopingFromItsOffset) {
  const std::string wav = writeWav("tone22k.wav", 22050, tone(4405));
  SdlMixerSound s(0);
  ASSERT_TRUE(s.open());
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
  ASSERT_EQ(rate, 44100);
  ASSERT_EQ(channels, 2);
  ASSERT_EQ(format, AUDIO_S16SYS);
  EXPECT_NEAR(s.lengthMs(wav), 4405 / 22.05, 0.01);
  EXPECT_EQ(s.ownRateBytes(), 4405u * 2);
  EXPECT_EQ(s.decodedBytes(), 0u);
  DeviceTap tap;
  Mix_SetPostMix(&DeviceTap::take, &tap);
  int id = s.start("t", wav, 100, 3, 1);  // from frame 2205: plays of 2200 frames, 44 periods each
  ASSERT_GE(id, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (s.playing(id) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(s.playing(id));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Mix_SetPostMix(nullptr, nullptr);
  std::lock_guard lock(tap.mutex);
  size_t onset = 0;
  while (onset < tap.samples.size() && tap.samples[onset] == 0) ++onset;
  ASSERT_EQ(onset % 2, 0u);
  const size_t heard = 3 * 2200 * 2;  // device frames
  ASSERT_GE(tap.samples.size(), onset + 2 * (heard + 64));
  double worst = 0;
  // The last frames ring down into the silence after.
  for (size_t i = 0; i + 2 * WholeRatioUpsampler::kHalfTaps < heard; ++i) {
    double expected = toneAt(2205 + std::fmod(i / 2.0, 2200));
    for (int c = 0; c < 2; ++c) {
      double error = std::abs(tap.samples[onset + 2 * i + c] - expected);
      if (i >= 32) worst = std::max(worst, error);  // past the step from silence into the first play
      ASSERT_LT(error, kTone * 0.1) << "frame " << i;
    }
  }
  EXPECT_LT(worst, kTone * 0.01);
  for (size_t i = onset + 2 * (heard + 32); i < tap.samples.size(); ++i) ASSERT_EQ(tap.samples[i], 0) << i;
  fs::remove(wav);
}

// The voices alone, mixed into buffers of 441 device frames (44.1 kHz stereo) as the hook is called.
class OwnRateVoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdl = SdlLibrary::open();
    ASSERT_TRUE(sdl);
  }
  // A held sound of `frames` frames of the tone, the second channel its negative.
  static std::shared_ptr<const OwnRateSamples> held(int rate, int channels, size_t frames) {
    auto sound = std::make_shared<OwnRateSamples>();
    sound->rate = rate;
    sound->channels = channels;
    std::vector<int16_t> samples;
    for (int16_t v : tone(frames))
      for (int c = 0; c < channels; ++c) samples.push_back(c == 0 ? v : int16_t(-v));
    sound->bytes.resize(samples.size() * 2);
    std::memcpy(sound->bytes.data(), samples.data(), sound->bytes.size());
    return sound;
  }
  static std::vector<int16_t> mixed(OwnRateVoices& voices, int buffers) {
    std::vector<int16_t> out;
    for (int b = 0; b < buffers; ++b) {
      std::vector<int16_t> buffer(441 * 2, 0);
      voices.mixInto(reinterpret_cast<Uint8*>(buffer.data()), int(buffer.size() * 2));
      out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
  }
  std::shared_ptr<const SdlLibrary> sdl;
};

struct VoiceCase {
  const char* name;
  int rate, channels;
  size_t frames, startFrame;  // whole periods from startFrame to the end
  int plays, level;
};

class OwnRateVoiceCases : public OwnRateVoicesTest, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(OwnRateVoiceCases, AreHeardAsTheirSamplesAtTheDevicesRate) {
  const VoiceCase& c = GetParam();
  OwnRateVoices voices(sdl, AUDIO_S16SYS, 2, 44100, 4);
  ASSERT_TRUE(voices.start(1, held(c.rate, c.channels, c.frames), c.startFrame, c.plays, c.level));
  const double step = double(c.rate) / 44100;
  const double segment = double(c.frames - c.startFrame);
  const size_t heard = size_t(std::lround(c.plays * segment / step));
  std::vector<int16_t> out = mixed(voices, int(heard / 441) + 2);
  const double scale = c.level / 128.0;
  double worst = 0;
  for (size_t i = 0; i + 2 * WholeRatioUpsampler::kHalfTaps < heard; ++i) {
    double expected = scale * toneAt(double(c.startFrame) + std::fmod(i * step, segment));
    for (int ch = 0; ch < 2; ++ch) {
      double want = ch == 1 && c.channels == 2 ? -expected : expected;
      double error = std::abs(out[2 * i + ch] - want);
      if (i >= 64) worst = std::max(worst, error);  // past the step from silence into the first play
      ASSERT_LT(error, kTone * 0.1) << "frame " << i << " channel " << ch;
    }
  }
  EXPECT_LT(worst, kTone * 0.01);
  for (size_t i = 2 * (heard + 64); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "frame " << i / 2;
  EXPECT_FALSE(voices.playing(1));
}

INSTANTIATE_TEST_SUITE_P(
    Voices, OwnRateVoiceCases,
    ::testing::Values(VoiceCase{"Mono22kHzOnce", 22050, 1, 2200, 0, 1, 128},
                      VoiceCase{"Mono22kHzLoopsWithoutAGap", 22050, 1, 2200, 0, 3, 128},
                      VoiceCase{"FromAnOffsetEveryPlayStartsThere", 22050, 1, 2200, 550, 3, 128},
                      VoiceCase{"AtHalfVolume", 22050, 1, 2200, 0, 2, 64},
                      VoiceCase{"Stereo44kHzAsItIs", 44100, 2, 4400, 0, 2, 128},
                      VoiceCase{"Mono11kHzFourTimesOver", 11025, 1, 1100, 0, 2, 128}),
    [](const ::testing::TestParamInfo<VoiceCase>& info) { return std::string(info.param.name); });

// Rates that are no whole multiple go through SDL's converter, which drifts by a fraction of a frame
// between the blocks it is fed: the tone is checked by its length, level and pitch instead.
TEST_F(OwnRateVoicesTest, OtherRatiosGoThroughSdlsConverterAtTheirLengthAndPitch) {
  struct Case {
    int rate, channels, deviceRate;
  };
  for (const Case& c : {Case{32000, 2, 44100}, Case{22050, 1, 48000}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz on " + std::to_string(c.deviceRate) + " Hz");
    OwnRateVoices voices(sdl, AUDIO_S16SYS, 2, c.deviceRate, 1);
    const size_t frames = 100 * kPeriod;
    ASSERT_TRUE(voices.start(1, held(c.rate, c.channels, frames), 0, 2, 128));
    std::vector<int16_t> out = mixed(voices, int(4 * frames * c.deviceRate / c.rate / 441));
    EXPECT_FALSE(voices.playing(1));
    size_t last = 0, rises = 0;
    double energy = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
      if (out[2 * i] != 0) last = i;
      if (i > 0 && out[2 * i - 2] < 0 && out[2 * i] >= 0) ++rises;
      energy += double(out[2 * i]) * out[2 * i];
      if (c.channels == 2) {
        ASSERT_NEAR(out[2 * i + 1], -out[2 * i], 1) << i;
      }
    }
    const double heard = 2.0 * frames * c.deviceRate / c.rate;
    EXPECT_NEAR(double(last), heard, heard * 0.01);
    EXPECT_NEAR(double(rises), 200, 2);
    EXPECT_NEAR(std::sqrt(energy / heard), kTone / std::sqrt(2.0), kTone * 0.02);
  }
}

TEST_F(OwnRateVoicesTest, StopAndVolumeActFromTheNextBuffer) {
  OwnRateVoices voices(sdl, AUDIO_S16SYS, 2, 44100, 2);
  auto sound = held(22050, 1, 2200);
  auto loud = [](const std::vector<int16_t>& out) {
    int most = 0;
    for (int16_t v : out) most = std::max(most, std::abs(int(v)));
    return most;
  };
  ASSERT_TRUE(voices.start(7, sound, 0, 0, 128));  // forever
  EXPECT_GT(loud(mixed(voices, 1)), kTone * 0.9);
  EXPECT_TRUE(voices.setLevel(7, 0));
  EXPECT_EQ(loud(mixed(voices, 1)), 0);
  EXPECT_TRUE(voices.playing(7));
  EXPECT_TRUE(voices.setLevel(7, 128));
  EXPECT_GT(loud(mixed(voices, 1)), kTone * 0.9);
  // A second voice of the same sound adds to the first.
  ASSERT_TRUE(voices.start(8, sound, 0, 0, 128));
  EXPECT_FALSE(voices.start(9, sound, 0, 1, 128));  // two voices at most
  EXPECT_FALSE(voices.start(9, sound, 2200, 1, 128));  // past the end
  EXPECT_TRUE(voices.stop(7));
  EXPECT_FALSE(voices.playing(7));
  EXPECT_FALSE(voices.stop(7));
  EXPECT_FALSE(voices.setLevel(7, 64));
  EXPECT_GT(loud(mixed(voices, 1)), kTone * 0.9);
  voices.stopAll();
  EXPECT_FALSE(voices.playing(8));
  EXPECT_EQ(loud(mixed(voices, 1)), 0);
  EXPECT_TRUE(voices.start(9, sound, 0, 1, 128));
}

TEST_F(OwnRateVoicesTest, TwoVoicesAtHalfAreOneAtFull) {
  auto sound = held(22050, 1, 2200);
  OwnRateVoices one(sdl, AUDIO_S16SYS, 2, 44100, 2), two(sdl, AUDIO_S16SYS, 2, 44100, 2);
  ASSERT_TRUE(one.start(1, sound, 0, 1, 128));
  ASSERT_TRUE(two.start(1, sound, 0, 1, 64));
  ASSERT_TRUE(two.start(2, sound, 0, 1, 64));
  std::vector<int16_t> a = mixed(one, 4), b = mixed(two, 4);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1) << i;
}

// The upsampler's own samples come out unchanged, a steady level stays steady, and full-scale swings
// at the source's highest frequency neither overflow nor leak through between the samples.
TEST(WholeRatioUpsamplerTest, KeepsTheSourcesSamplesAndLevels) {
  constexpr int kLate = WholeRatioUpsampler::kHalfTaps;
  struct Case {
    std::vector<int16_t> in;
    int ratio;
  };
  std::vector<int16_t> noise(200), steady(200, -12345), swing(200);
  uint32_t seed = 12345;
  for (auto& v : noise) v = int16_t((seed = seed * 1664525u + 1013904223u) >> 16);
  for (size_t i = 0; i < swing.size(); ++i) swing[i] = i % 2 ? 32767 : -32768;
  for (const Case& c : {Case{noise, 2}, Case{noise, 3}, Case{steady, 2}, Case{steady, 4}, Case{swing, 2}}) {
    WholeRatioUpsampler up(c.ratio, 1, 2);
    for (size_t i = 0; i < c.in.size(); ++i) {
      up.push(&c.in[i]);
      if (i < size_t(kLate)) continue;
      const int16_t source = c.in[i - kLate];
      for (int phase = 0; phase < c.ratio; ++phase) {
        int16_t out[2];
        up.emit(phase, out);
        EXPECT_EQ(out[0], out[1]);
        if (phase == 0) {
          EXPECT_EQ(out[0], source);
        }
        if (i < size_t(4 * kLate)) continue;  // the filter filled with the signal
        if (c.in == steady) {
          EXPECT_NEAR(out[0], -12345, 1);
        }
        if (c.in == swing && c.ratio == 2 && phase == 1) {
          EXPECT_LT(std::abs(out[0]), 400);
        }
      }
    }
  }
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
