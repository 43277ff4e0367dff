// For the start-up benchmark, which times the process from its start to the first frame it shows:
// when the environment names a file descriptor in LATCHKEY_FIRST_FRAME_FD, the moment the first frame
// is shown (CLOCK_MONOTONIC, nanoseconds, as text) is written there once and the descriptor closed.
// A player's run never has it set, and it is dropped from the environment so that nothing the game
// starts inherits it.
#pragma once

namespace lk {

class FirstFrameMark {
 public:
  FirstFrameMark();
  ~FirstFrameMark();
  FirstFrameMark(const FirstFrameMark&) = delete;
  FirstFrameMark& operator=(const FirstFrameMark&) = delete;

  // A frame was shown: the first one is marked.
  void shown() {
    if (fd_ >= 0) mark();
  }

 private:
  void mark();
  int fd_ = -1;
};

}  // namespace lk
