// Runs a program as a player would (its own process, its exit code, its output), with a time limit,
// for tests of the command line. A program that outlives its limit is killed and reported as such.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
  int code = -1;          // the exit code; -1 when it did not exit by itself
  int signal = 0;         // the signal that ended it, 0 when none did
  bool timedOut = false;  // killed at the limit
  std::string output;     // stdout and stderr together
};

// `whileRunning`, when given, is called once with the child's pid after it has run for `afterMs`
// (to send it a signal, say).
inline ProcessResult runProcess(const std::vector<std::string>& args, int timeoutMs,
                                const std::vector<std::string>& env = {}, int afterMs = -1,
                                std::function<void(pid_t)> whileRunning = {}) {
  ProcessResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  bool told = false;
  for (;;) {
    if (!told && whileRunning && afterMs >= 0 && elapsedMs() >= afterMs) {
      whileRunning(pid);
      told = true;
    }
    if (elapsedMs() > timeoutMs) {
      kill(pid, SIGKILL);
      r.timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buf[4096];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;  // every writer has gone: the program has ended (or closed its output)
      r.output.append(buf, static_cast<size_t>(n));
    }
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (elapsedMs() > timeoutMs) {
      kill(pid, SIGKILL);
      r.timedOut = true;
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  for (char buf[4096]; ;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.output.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}
