/*
 * Opens SDL2_mixer at run time and fills a table of its calls, which is handed out whole or not at
 * all.
 */
#include "mixer_library.h"

#include "run_time_library.h"

namespace lk {

std::string MixerLibrary::defaultFile() { return "libSDL2_mixer-2.0.so.0"; }

std::shared_ptr<const MixerLibrary> MixerLibrary::open(const std::string& file) {
  // Never unloaded: the decoders it loads keep state that must not outlive their code.
  RunTimeLibrary calls(file);
  if (!calls.opened()) return nullptr;
  // The constructor is private, which rules out make_shared; the pointers hold nothing usable
  // until find has set them.
  std::shared_ptr<MixerLibrary> lib(new MixerLibrary);
  calls.find(lib->openAudio, "Mix_OpenAudio");
  calls.find(lib->querySpec, "Mix_QuerySpec");
  calls.find(lib->allocateChannels, "Mix_AllocateChannels");
  calls.find(lib->closeAudio, "Mix_CloseAudio");
  calls.find(lib->loadWavRw, "Mix_LoadWAV_RW");
  calls.find(lib->quickLoadRaw, "Mix_QuickLoad_RAW");
  calls.find(lib->freeChunk, "Mix_FreeChunk");
  calls.find(lib->playChannelTimed, "Mix_PlayChannelTimed");
  calls.find(lib->playing, "Mix_Playing");
  calls.find(lib->volume, "Mix_Volume");
  calls.find(lib->haltChannel, "Mix_HaltChannel");
  calls.find(lib->hookMusic, "Mix_HookMusic");
  // Asked once after the last lookup, so that holders of the table can call through it without
  // testing each pointer.
  if (!calls.complete()) return nullptr;
  return lib;
}

}  // namespace lk
