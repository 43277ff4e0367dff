// libvorbisfile, opened by the window's sound beside SDL2_mixer (which links it, so opening it maps
// nothing more): it decodes a long sound at its own rate and channels, which SDL2_mixer cannot.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <memory>
#include <string>

namespace lk {

struct VorbisLibrary {
  decltype(&::ov_fopen) openFile;
  decltype(&::ov_clear) clear;
  decltype(&::ov_streams) streams;
  decltype(&::ov_info) info;
  decltype(&::ov_pcm_total) pcmTotal;
  decltype(&::ov_read) read;

  // nullptr when the library cannot be opened or lacks a call.
  static std::shared_ptr<const VorbisLibrary> open(const std::string& file = defaultFile());
  static std::string defaultFile();

 private:
  VorbisLibrary() = default;
};

}  // namespace lk
