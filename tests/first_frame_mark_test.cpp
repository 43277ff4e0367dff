// The start-up benchmark's mark: the moment of the first frame shown, written once where the
// environment says, and nothing at all when it says nothing usable.
#include "first_frame_mark.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "class_registry.h"
#include "headless_host.h"

namespace lk {
namespace {

constexpr const char* kVariable = "LATCHKEY_FIRST_FRAME_FD";

struct MarkPipe {
  int fds[2] = {-1, -1};
  MarkPipe() { EXPECT_EQ(pipe(fds), 0); }
  ~MarkPipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  // Everything written until the writing end is closed (by the mark, or here).
  std::string readAll() {
    std::string text;
    char buffer[64];
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
};

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

TEST(FirstFrameMark, WritesTheMomentOfTheFirstFrameOnceAndClosesItsDescriptor) {
  MarkPipe p;
  setenv(kVariable, std::to_string(p.fds[1]).c_str(), 1);
  long long before = monotonicNs();
  {
    FirstFrameMark mark;
    EXPECT_EQ(std::getenv(kVariable), nullptr);  // nothing the game starts inherits it
    EXPECT_NE(fcntl(p.fds[1], F_GETFD) & FD_CLOEXEC, 0);
    mark.shown();
    mark.shown();
  }
  long long after = monotonicNs();
  EXPECT_EQ(fcntl(p.fds[1], F_GETFD), -1);  // closed by the mark
  p.fds[1] = -1;
  std::string text = p.readAll();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);  // one mark only
  long long at = std::stoll(text);
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
}

TEST(FirstFrameMark, IgnoresWhatIsNoDescriptorOfItsOwn) {
  for (const char* value : {"", "x", "7x", "-1", "0", "1", "2", "999999"}) {
    SCOPED_TRACE(value);
    setenv(kVariable, value, 1);
    FirstFrameMark mark;
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    mark.shown();  // writes nowhere: the standard streams stay as they are
    EXPECT_NE(fcntl(1, F_GETFD), -1);
    EXPECT_NE(fcntl(2, F_GETFD), -1);
  }
}

TEST(FirstFrameMark, TheHeadlessHostMarksWhenItFirstDrawsTheStage) {
  MarkPipe p;
  setenv(kVariable, std::to_string(p.fds[1]).c_str(), 1);
  ClassRegistry classes;
  AssetLibrary assets(classes, "clip Root\n", "r.clip");
  HeadlessHost host(assets, 64, 48);
  p.fds[1] = -1;  // the host's mark owns it now
  EXPECT_EQ(p.readAll(), "");  // nothing drawn yet
  ASSERT_NE(host.frame(), nullptr);
  std::string text = p.readAll();
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace
}  // namespace lk
