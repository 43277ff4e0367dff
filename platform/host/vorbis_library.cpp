#include "vorbis_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace lk {

std::string VorbisLibrary::defaultFile() { return "libvorbisfile.so.3"; }

std::shared_ptr<const VorbisLibrary> VorbisLibrary::open(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return nullptr;
  std::shared_ptr<VorbisLibrary> lib(new VorbisLibrary);
  bool complete = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    complete = complete && fn;
  };
  bind(lib->openFile, "ov_fopen");
  bind(lib->clear, "ov_clear");
  bind(lib->streams, "ov_streams");
  bind(lib->info, "ov_info");
  bind(lib->pcmTotal, "ov_pcm_total");
  bind(lib->read, "ov_read");
  if (!complete) return nullptr;
  return lib;
}

}  // namespace lk
