// For the window benchmarks, which time what a player waits for: when the environment names a file
// descriptor in LATCHKEY_FRAME_MARKS_FD, each input the window takes and each frame it shows is written
// there as a line, "input NS" or "frame NS" (CLOCK_MONOTONIC, nanoseconds). A player's run never has it
// set, and it is dropped from the environment so that nothing the game starts inherits it.
#pragma once

namespace lk {

// The descriptor named by `variable` (taken from the environment, and kept from children), or -1 when
// it names none that is open and not a standard stream.
int takeMarkDescriptor(const char* variable);

class FrameMarks {
 public:
  FrameMarks();
  ~FrameMarks();
  FrameMarks(const FrameMarks&) = delete;
  FrameMarks& operator=(const FrameMarks&) = delete;

  void input() {
    if (fd_ >= 0) mark("input");
  }
  void shown() {
    if (fd_ >= 0) mark("frame");
  }

 private:
  void mark(const char* what);
  int fd_ = -1;
};

}  // namespace lk
