// Records a headless run for a video: every frame tick's stage as raw pixels (4 bytes a pixel, B G R A,
// rows top first, at the runtime's frame rate) into one file or pipe, and the sounds started with
// their times into a text file, one "MS LOOPS START_MS VOLUME NAME" a line.
#pragma once

#include <fstream>
#include <memory>
#include <string>

namespace lk {

class HeadlessHost;

class Recorder {
 public:
  // Starts recording the host's frames; false with *error when the file cannot be written.
  bool begin(HeadlessHost& host, const std::string& framesPath, std::string* error);
  // Writes the sounds started so far (none when the path is empty).
  bool writeSounds(HeadlessHost& host, const std::string& soundsPath, std::string* error) const;
  long frames() const { return frames_; }

 private:
  void frame(HeadlessHost& host);
  std::ofstream out_;
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
  long frames_ = 0;
};

}  // namespace lk
