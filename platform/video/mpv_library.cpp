#include "mpv_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace lk {

std::string MpvLibrary::defaultFile() {
  // The library's major version follows its client interface's.
  return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

std::shared_ptr<const MpvLibrary> MpvLibrary::open(const std::string& file) {
  // Never unloaded once loaded: mpv's libraries leave handlers and thread data behind that must not
  // outlive their code. Opening it again only counts up.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return nullptr;
  std::shared_ptr<MpvLibrary> lib(new MpvLibrary);
  lib->handle_ = handle;
  bool complete = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    complete = complete && fn;
  };
  bind(lib->create, "mpv_create");
  bind(lib->initialize, "mpv_initialize");
  bind(lib->terminateDestroy, "mpv_terminate_destroy");
  bind(lib->setOptionString, "mpv_set_option_string");
  bind(lib->setPropertyString, "mpv_set_property_string");
  bind(lib->setProperty, "mpv_set_property");
  bind(lib->getProperty, "mpv_get_property");
  bind(lib->free, "mpv_free");
  bind(lib->observeProperty, "mpv_observe_property");
  bind(lib->command, "mpv_command");
  bind(lib->waitEvent, "mpv_wait_event");
  bind(lib->renderContextCreate, "mpv_render_context_create");
  bind(lib->renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
  bind(lib->renderContextUpdate, "mpv_render_context_update");
  bind(lib->renderContextRender, "mpv_render_context_render");
  bind(lib->renderContextFree, "mpv_render_context_free");
  if (!complete) return nullptr;
  return lib;
}

MpvLibrary::~MpvLibrary() {
  if (handle_) dlclose(handle_);
}

}  // namespace lk
