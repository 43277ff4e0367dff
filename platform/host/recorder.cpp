#include "recorder.h"

#include <cairo.h>

#include "headless_host.h"

namespace lk {

bool Recorder::begin(HeadlessHost& host, const std::string& framesPath, std::string* error) {
  out_.open(framesPath, std::ios::binary | std::ios::trunc);
  if (!out_) {
    *error = "cannot write the frames to " + framesPath;
    return false;
  }
  HandlerKey key;
  key.owner = this;
  host.runtime().stage().add(EventType::FrameTick, life_, {}, key, [this, &host](Event&) { frame(host); });
  frame(host);  // the first picture, before anything moves
  return true;
}

void Recorder::frame(HeadlessHost& host) {
  cairo_surface_t* s = host.frame();
  if (!s) return;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // The frame in memory on a little-endian machine is B G R and an unused byte: the video tool reads bgr0.
  for (int y = 0; y < h && out_; ++y) out_.write(reinterpret_cast<const char*>(data + y * stride), w * 4);
  ++frames_;
}

bool Recorder::writeSounds(HeadlessHost& host, const std::string& soundsPath, std::string* error) const {
  if (soundsPath.empty()) return true;
  std::ofstream out(soundsPath, std::ios::trunc);
  if (!out) {
    *error = "cannot write the sounds to " + soundsPath;
    return false;
  }
  for (const RecordingSound::Start& s : host.sound().starts())
    out << s.atUs / 1000.0 << ' ' << s.loops << ' ' << s.startMs << ' ' << s.volume << ' ' << s.name << '\n';
  return static_cast<bool>(out);
}

}  // namespace lk
