// Runs a program as a player would (its own process, its exit code, its output), with a time limit,
// for tests of the command line. A program that outlives its limit is killed and reported as such.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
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
  // Everything the child needs is made before the fork: between fork and exec the child may only
  // make async-signal-safe calls, since another thread of ours (a test's server) may hold the
  // allocator's lock at the fork, and an allocation there would wait for it for ever.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& given) {
      const std::size_t eq = given.find('=');
      return entry.substr(0, entry.find('=')) == std::string_view(given).substr(0, eq);
    });
    if (!replaced) envp.push_back(*e);
  }
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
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
    execve(argv[0], argv.data(), envp.data());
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
