#include "mpv_library.h"

#include <dlfcn.h>

#include "run_time_library.h"

namespace lk {

std::string MpvLibrary::defaultFile() {
  // The library's major version follows its client interface's.
  return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

std::shared_ptr<const MpvLibrary> MpvLibrary::open(const std::string& file) {
  // Never unloaded once loaded: mpv's libraries leave handlers and thread data behind that must not
  // outlive their code. Opening it again only counts up.
  RunTimeLibrary calls(file);
  if (!calls.opened()) return nullptr;
  std::shared_ptr<MpvLibrary> lib(new MpvLibrary);
  lib->handle_ = calls.handle();
  calls.find(lib->create, "mpv_create");
  calls.find(lib->initialize, "mpv_initialize");
  calls.find(lib->terminateDestroy, "mpv_terminate_destroy");
  calls.find(lib->setOptionString, "mpv_set_option_string");
  calls.find(lib->setPropertyString, "mpv_set_property_string");
  calls.find(lib->setProperty, "mpv_set_property");
  calls.find(lib->getProperty, "mpv_get_property");
  calls.find(lib->free, "mpv_free");
  calls.find(lib->observeProperty, "mpv_observe_property");
  calls.find(lib->command, "mpv_command");
  calls.find(lib->waitEvent, "mpv_wait_event");
  calls.find(lib->renderContextCreate, "mpv_render_context_create");
  calls.find(lib->renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
  calls.find(lib->renderContextUpdate, "mpv_render_context_update");
  calls.find(lib->renderContextRender, "mpv_render_context_render");
  calls.find(lib->renderContextFree, "mpv_render_context_free");
  if (!calls.complete()) return nullptr;
  return lib;
}

MpvLibrary::~MpvLibrary() {
  if (handle_) dlclose(handle_);
}

}  // namespace lk
