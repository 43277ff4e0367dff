#include "first_frame_mark.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace lk {

namespace {
constexpr const char* kVariable = "LATCHKEY_FIRST_FRAME_FD";
}

FirstFrameMark::FirstFrameMark() {
  const char* value = std::getenv(kVariable);
  if (!value) return;
  int fd = -1;
  const char* end = value + std::strlen(value);
  auto [at, ec] = std::from_chars(value, end, fd);
  unsetenv(kVariable);
  // Only a descriptor that is open and not one of the standard streams.
  if (ec != std::errc() || at != end || fd <= 2 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return;
  fd_ = fd;
}

FirstFrameMark::~FirstFrameMark() {
  if (fd_ >= 0) close(fd_);
}

void FirstFrameMark::mark() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::string text = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
  (void)!write(fd_, text.data(), text.size());
  close(fd_);
  fd_ = -1;
}

}  // namespace lk
