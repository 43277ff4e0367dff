// SDL2_mixer, opened by the window's sound on a thread of its own rather than linked: it and the
// decoders it loads (FluidSynth with JACK and libinstpatch, FLAC, Opus, mpg123, ModPlug) are a dozen
// libraries that no headless run needs and that the window's first frame need not wait for.
#pragma once

#include <SDL_mixer.h>

#include <memory>
#include <string>

namespace lk {

struct MixerLibrary {
  decltype(&::Mix_OpenAudio) openAudio;
  decltype(&::Mix_QuerySpec) querySpec;
  decltype(&::Mix_AllocateChannels) allocateChannels;
  decltype(&::Mix_CloseAudio) closeAudio;
  decltype(&::Mix_LoadWAV_RW) loadWavRw;
  decltype(&::Mix_QuickLoad_RAW) quickLoadRaw;
  decltype(&::Mix_FreeChunk) freeChunk;
  decltype(&::Mix_PlayChannelTimed) playChannelTimed;
  decltype(&::Mix_Playing) playing;
  decltype(&::Mix_Volume) volume;
  decltype(&::Mix_HaltChannel) haltChannel;
  decltype(&::Mix_HookMusic) hookMusic;

  // The library of the version these headers describe; `file` names another (for tests). nullptr
  // when it cannot be opened or lacks a call.
  static std::shared_ptr<const MixerLibrary> open(const std::string& file = defaultFile());
  static std::string defaultFile();

 private:
  MixerLibrary() = default;
};

}  // namespace lk
