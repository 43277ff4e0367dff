// libmpv, opened when a video is first cued rather than linked: it and the libraries it loads take
// about 27 MB of every process, and most runs never play a video. Without it (or with a libmpv too
// old for these calls) a player simply cannot open videos.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <memory>
#include <string>

namespace lk {

struct MpvLibrary {
  decltype(&::mpv_create) create;
  decltype(&::mpv_initialize) initialize;
  decltype(&::mpv_terminate_destroy) terminateDestroy;
  decltype(&::mpv_set_option_string) setOptionString;
  decltype(&::mpv_set_property_string) setPropertyString;
  decltype(&::mpv_set_property) setProperty;
  decltype(&::mpv_get_property) getProperty;
  decltype(&::mpv_free) free;
  decltype(&::mpv_observe_property) observeProperty;
  decltype(&::mpv_command) command;
  decltype(&::mpv_wait_event) waitEvent;
  decltype(&::mpv_render_context_create) renderContextCreate;
  decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
  decltype(&::mpv_render_context_update) renderContextUpdate;
  decltype(&::mpv_render_context_render) renderContextRender;
  decltype(&::mpv_render_context_free) renderContextFree;

  // The library of the version these headers describe; `file` names another (for tests).
  // nullptr when it cannot be opened or lacks a call.
  static std::shared_ptr<const MpvLibrary> open(const std::string& file = defaultFile());
  static std::string defaultFile();

  ~MpvLibrary();

 private:
  MpvLibrary() = default;
  void* handle_ = nullptr;
};

}  // namespace lk
