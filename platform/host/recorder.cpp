/*
 * Copies a headless run's frames into a raw stream and writes its sounds and chapters as text.
 * Once begin has opened the stream and added its handlers to the stage, a frame tick leads to
 * frame, which fetches the host's picture and, with notes, lets drawNotes compose a marked copy to
 * write instead. The touch handlers draw nothing: they change the finger's state, which the next
 * drawn frame reads. The text writers list what the host holds when they are called.
 */
#include "recorder.h"

#include <cairo.h>

#include <algorithm>

#include "headless_host.h"

namespace lk {

namespace {

constexpr int kFadeFrames = 18;  // a mark stays a little over half a second after the finger lifts

// The number tells apart the handlers of one recorder, which share the owner.
struct Key {
  static HandlerKey of(const Recorder* owner, int which) {
    HandlerKey k;
    k.owner = owner;
    k.function[0] = static_cast<unsigned char>(which);
    return k;
  }
};

}  // namespace

Recorder::~Recorder() {
  if (noted_) cairo_surface_destroy(noted_);
}

bool Recorder::begin(HeadlessHost& host, const std::string& framesPath, std::string* error, bool notes) {
  out_.open(framesPath, std::ios::binary | std::ios::trunc);
  if (!out_) {
    *error = "cannot write the frames to " + framesPath;
    return false;
  }
  notes_ = notes;
  Stage& stage = host.runtime().stage();
  // Added only once the file is open, so a failed begin adds no handlers. The lambda holds the
  // host by reference: the host must still exist whenever it runs.
  stage.add(EventType::FrameTick, life_, {}, Key::of(this, 1), [this, &host](Event&) { frame(host); });
  if (notes_) {
    stage.add(EventType::TouchBegin, life_, {}, Key::of(this, 2), [this](Event& e) {
      down_ = true;
      at_ = e.where;
      // A new press drops the last trail. A plain tap keeps this single point, so it gets a ring
      // but no line.
      trail_ = {e.where};
    });
    stage.add(EventType::PointerMove, life_, {}, Key::of(this, 3), [this](Event& e) {
      at_ = e.where;
      if (down_) trail_.push_back(e.where);
    });
    stage.add(EventType::TouchEnd, life_, {}, Key::of(this, 4), [this](Event& e) {
      down_ = false;
      at_ = e.where;
      fading_ = kFadeFrames;
    });
  }
  frame(host);  // the first picture, before anything moves
  return true;
}

void Recorder::drawNotes(HeadlessHost& host, cairo_surface_t* stage) {
  const int w = cairo_image_surface_get_width(stage), h = cairo_image_surface_get_height(stage);
  // The surface is kept between frames and replaced only when the stage's size changes: a 320 x
  // 480 stage needs 320 x 528.
  if (!noted_ || cairo_image_surface_get_width(noted_) != w || cairo_image_surface_get_height(noted_) != h + kNotesStrip) {
    if (noted_) cairo_surface_destroy(noted_);
    noted_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h + kNotesStrip);
  }
  cairo_t* cr = cairo_create(noted_);
  cairo_set_source_surface(cr, stage, 0, 0);
  cairo_paint(cr);

  // The finger's mark: its way since it went down, and a ring where it is.
  const double alpha = down_ ? 1.0 : static_cast<double>(fading_) / kFadeFrames;
  if (down_ || fading_ > 0) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (trail_.size() > 1) {
      cairo_move_to(cr, trail_.front().x, trail_.front().y);
      for (const Point& p : trail_) cairo_line_to(cr, p.x, p.y);
      cairo_set_source_rgba(cr, 0.17, 0.14, 0.13, 0.5 * alpha);
      cairo_set_line_width(cr, 10);
      // Keeps the path for the narrower stroke that follows, which leaves a dark edge 2 wide on
      // either side.
      cairo_stroke_preserve(cr);
      cairo_set_source_rgba(cr, 0.85, 0.64, 0.25, 0.9 * alpha);
      cairo_set_line_width(cr, 6);
      cairo_stroke(cr);
    }
    // The ring widens as it fades: fading_ at 18 gives radius 20 at full alpha, at 9 radius 30.8
    // at half.
    const double r = down_ ? 20 : 20 + (kFadeFrames - fading_) * 1.2;
    cairo_arc(cr, at_.x, at_.y, r, 0, 6.2832);
    cairo_set_source_rgba(cr, 0.17, 0.14, 0.13, 0.8 * alpha);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 1, 0.97, 0.91, alpha);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    if (down_) {
      cairo_arc(cr, at_.x, at_.y, 6, 0, 6.2832);
      cairo_set_source_rgba(cr, 0.85, 0.64, 0.25, 1);
      cairo_fill(cr);
    }
    // Counts drawn frames, after drawing, so an undisturbed fade shows the values 18 down to 1.
    if (!down_) --fading_;
  }

  // The caption strip under the stage.
  cairo_rectangle(cr, 0, h, w, kNotesStrip);
  cairo_set_source_rgb(cr, 0.17, 0.14, 0.13);
  cairo_fill(cr);
  const std::string& text = host.captionShown();
  if (!text.empty()) {
    cairo_select_font_face(cr, "Quicksand", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double size = 20;
    cairo_text_extents_t ext;
    // Tries sizes from 20 downwards until the caption leaves 24 pixels of the width free; 11 is
    // taken whatever the width.
    for (;; size -= 1) {
      cairo_set_font_size(cr, size);
      cairo_text_extents(cr, text.c_str(), &ext);
      if (ext.x_advance <= w - 24 || size <= 11) break;
    }
    // Centred by its advance, with the baseline a little below the strip's middle: at size 20 that
    // is h + 24 + 7.
    cairo_move_to(cr, (w - ext.x_advance) / 2, h + kNotesStrip / 2.0 + size * 0.35);
    cairo_set_source_rgb(cr, 1, 0.96, 0.88);
    cairo_show_text(cr, text.c_str());
  }
  cairo_destroy(cr);
  // frame reads the pixels directly, so cairo must have finished its drawing first.
  cairo_surface_flush(noted_);
}

void Recorder::frame(HeadlessHost& host) {
  cairo_surface_t* s = host.frame();
  if (!s) return;
  if (notes_) {
    drawNotes(host, s);
    s = noted_;
  }
  // Measured after the swap to noted_, so the strip's rows are written too.
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Rows start stride bytes apart but only w * 4 of them are written, which keeps any row padding
  // out of the stream.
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

bool Recorder::writeChapters(HeadlessHost& host, const std::string& path, std::string* error) const {
  if (path.empty()) return true;
  std::ofstream out(path, std::ios::trunc);
  if (!out) {
    *error = "cannot write the chapters to " + path;
    return false;
  }
  // A chapter ends where the next begins; the last at the end of the recording.
  const auto& chapters = host.chapters();
  const long long endMs = static_cast<long long>(host.runtime().now() / 1000);
  out << ";FFMETADATA1\n";
  for (size_t i = 0; i < chapters.size(); ++i) {
    long long start = chapters[i].first / 1000;
    // Starts of 0 and 5000000 give a first chapter from 0 to 5000. The last one lasts at least 1
    // ms, even when it opens just as the recording ends.
    long long end = i + 1 < chapters.size() ? chapters[i + 1].first / 1000 : std::max(endMs, start + 1);
    std::string title;
    for (char c : chapters[i].second) {
      // These characters have a meaning in the metadata format, so a backslash goes before them:
      // "A=B" becomes "A\=B".
      if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') title += '\\';
      title += c;
    }
    out << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" << start << "\nEND=" << end << "\ntitle=" << title << "\n";
  }
  return static_cast<bool>(out);
}

}  // namespace lk
