// The window benchmarks' marks: every input and frame, in order, written where the environment says,
// never blocking the game, and nothing at all when it says nothing usable.
#include "frame_marks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

namespace lk {
namespace {

constexpr const char* kVariable = "LATCHKEY_FRAME_MARKS_FD";

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string readAvailable(int fd) {
  std::string text;
  char buffer[4096];
  fcntl(fd, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

TEST(FrameMarks, WritesEachInputAndFrameInOrderUntilClosed) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  setenv(kVariable, std::to_string(fds[1]).c_str(), 1);
  long long before = monotonicNs();
  {
    FrameMarks marks;
    EXPECT_EQ(std::getenv(kVariable), nullptr);  // nothing the game starts inherits it
    EXPECT_NE(fcntl(fds[1], F_GETFD) & FD_CLOEXEC, 0);
    marks.shown();
    marks.input();
    marks.input();
    marks.shown();
  }
  long long after = monotonicNs();
  EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);  // closed with the marks
  std::istringstream lines(readAvailable(fds[0]));
  close(fds[0]);
  std::string kinds, kind;
  long long at = 0, last = before;
  while (lines >> kind >> at) {
    kinds += kind + " ";
    EXPECT_GE(at, last);
    last = at;
  }
  EXPECT_EQ(kinds, "frame input input frame ");
  EXPECT_LE(last, after);
}

// A benchmark that stops reading loses marks; the game goes on at once.
TEST(FrameMarks, AFullPipeNeverHoldsTheGameUp) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  setenv(kVariable, std::to_string(fds[1]).c_str(), 1);
  {
    FrameMarks marks;
    for (int i = 0; i < 20000; ++i) marks.shown();  // far more than a pipe holds
  }
  std::string text = readAvailable(fds[0]);
  close(fds[0]);
  EXPECT_GT(text.size(), 0u);
  EXPECT_EQ(text.back(), '\n');
}

TEST(FrameMarks, IgnoreWhatIsNoDescriptorOfTheirOwn) {
  for (const char* value : {"", "x", "7x", "-1", "0", "1", "2", "999999"}) {
    SCOPED_TRACE(value);
    setenv(kVariable, value, 1);
    FrameMarks marks;
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    marks.input();  // writes nowhere: the standard streams stay as they are
    marks.shown();
    EXPECT_NE(fcntl(1, F_GETFD), -1);
    EXPECT_NE(fcntl(2, F_GETFD), -1);
  }
}

}  // namespace
}  // namespace lk
