/*
 * Writes one timestamp to a descriptor taken from the environment, with fd_ doubling as the
 * once-only flag.
 */
#include "first_frame_mark.h"

#include "frame_marks.h"

#include <unistd.h>

#include <ctime>
#include <string>

namespace lk {

FirstFrameMark::FirstFrameMark() : fd_(takeMarkDescriptor("LATCHKEY_FIRST_FRAME_FD")) {}

FirstFrameMark::~FirstFrameMark() {
  if (fd_ >= 0) close(fd_);
}

void FirstFrameMark::mark() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::string text = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
  (void)!write(fd_, text.data(), text.size());
  close(fd_);
  // With -1 here, later shown() calls do nothing and the destructor closes nothing.
  fd_ = -1;
}

}  // namespace lk
