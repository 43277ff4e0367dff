#include "mixer_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace lk {

std::string MixerLibrary::defaultFile() { return "libSDL2_mixer-2.0.so.0"; }

std::shared_ptr<const MixerLibrary> MixerLibrary::open(const std::string& file) {
  // Never unloaded: the decoders it loads keep state that must not outlive their code.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return nullptr;
  std::shared_ptr<MixerLibrary> lib(new MixerLibrary);
  bool complete = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    complete = complete && fn;
  };
  bind(lib->openAudio, "Mix_OpenAudio");
  bind(lib->querySpec, "Mix_QuerySpec");
  bind(lib->allocateChannels, "Mix_AllocateChannels");
  bind(lib->closeAudio, "Mix_CloseAudio");
  bind(lib->loadWavRw, "Mix_LoadWAV_RW");
  bind(lib->quickLoadRaw, "Mix_QuickLoad_RAW");
  bind(lib->freeChunk, "Mix_FreeChunk");
  bind(lib->playChannelTimed, "Mix_PlayChannelTimed");
  bind(lib->playing, "Mix_Playing");
  bind(lib->volume, "Mix_Volume");
  bind(lib->haltChannel, "Mix_HaltChannel");
  bind(lib->hookMusic, "Mix_HookMusic");
  if (!complete) return nullptr;
  return lib;
}

}  // namespace lk
