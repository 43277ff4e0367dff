/*
 * Takes a descriptor from the environment and writes a timestamped line to it per event; while fd_
 * is -1, input() and shown() do nothing.
 */
#include "frame_marks.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace lk {

int takeMarkDescriptor(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return -1;
  int fd = -1;
  const char* end = value + std::strlen(value);
  auto [at, ec] = std::from_chars(value, end, fd);
  // value points into the environment, so it is parsed before this.
  unsetenv(variable);
  // "7" can pass; "7x" stops short of end. fcntl fails on a closed descriptor, so setting
  // close-on-exec also tests that it is open.
  if (ec != std::errc() || at != end || fd <= 2 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return -1;
  return fd;
}

FrameMarks::FrameMarks() {
  fd_ = takeMarkDescriptor("LATCHKEY_FRAME_MARKS_FD");
  // A reader that falls behind loses marks; it never holds up a frame.
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

FrameMarks::~FrameMarks() {
  if (fd_ >= 0) close(fd_);
}

void FrameMarks::mark(const char* what) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::string text = std::string(what) + " " +
                     std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
  (void)!write(fd_, text.data(), text.size());
}

}  // namespace lk
