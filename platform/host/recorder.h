// Records a headless run for a video: every frame tick's stage as raw pixels (4 bytes a pixel, B G R A,
// rows top first, at the runtime's frame rate) into one file or pipe, and the sounds started with
// their times into a text file, one "MS LOOPS START_MS VOLUME NAME" a line.
//
// A recording with notes is made to be watched: every press is marked where it lands and every drag
// along its way, drawn into the frames (the game draws nothing of it); the script's caption stands in a
// strip below the stage (the frames are kNotesStrip pixels higher); and the script's chapters are
// written as ffmpeg metadata (";FFMETADATA1", one [CHAPTER] each, in milliseconds).
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geom.h"

typedef struct _cairo_surface cairo_surface_t;

namespace lk {

class HeadlessHost;

class Recorder {
 public:
  static constexpr int kNotesStrip = 48;

  // Starts recording the host's frames; false with *error when the file cannot be written. With
  // `notes`, taps, drags and captions are drawn into the frames.
  bool begin(HeadlessHost& host, const std::string& framesPath, std::string* error, bool notes = false);
  // Writes the sounds started so far (none when the path is empty).
  bool writeSounds(HeadlessHost& host, const std::string& soundsPath, std::string* error) const;
  // Writes the script's chapters (none when the path is empty).
  bool writeChapters(HeadlessHost& host, const std::string& path, std::string* error) const;
  long frames() const { return frames_; }
  ~Recorder();

 private:
  void frame(HeadlessHost& host);
  void drawNotes(HeadlessHost& host, cairo_surface_t* stage);
  std::ofstream out_;
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
  long frames_ = 0;
  bool notes_ = false;
  cairo_surface_t* noted_ = nullptr;  // the stage with its notes
  // The finger: down, where it is, where it went since it went down, and how long a mark still shows.
  bool down_ = false;
  Point at_;
  std::vector<Point> trail_;
  int fading_ = 0;
};

}  // namespace lk
