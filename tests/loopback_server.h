// A tiny HTTP server on loopback for tests of network loads: it answers one request and remembers it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A TCP socket bound to a free loopback port; returns the port.
inline int bindLoopback(int fd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Answers one request with `body` after `delayMs`, and remembers the request line.
class OneShotServer {
 public:
  OneShotServer(std::string body, int delayMs) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    port_ = bindLoopback(fd_);
    listen(fd_, 4);
    thread_ = std::thread([this, body, delayMs] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      requestLine_ = request.substr(0, request.find("\r\n"));
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
      (void)!write(c, answer.data(), answer.size());
      close(c);
    });
  }
  ~OneShotServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string requestLine() const { return requestLine_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string requestLine_;
};

// A port with nothing listening on it.
inline int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = bindLoopback(fd);
  close(fd);
  return port;
}


// Serves any number of requests until destroyed, each on its own thread, by path: the answer set for
// that path (after its delay), or 404. Remembers every request path in arrival order.
class RouteServer {
 public:
  struct Answer {
    std::string body;
    int delayMs = 0;
    int status = 200;
  };
  RouteServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    port_ = bindLoopback(fd_);
    listen(fd_, 16);
    acceptor_ = std::thread([this] {
      for (;;) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        workers_.emplace_back([this, c] { serve(c); });
      }
    });
  }
  ~RouteServer() {
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& w : workers_) w.join();
  }
  void set(const std::string& path, Answer a) { sequence(path, {std::move(a)}); }
  // The n-th request for the path gets the n-th answer; the last one repeats.
  void sequence(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(answers);
    served_[path] = 0;
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }
  int count(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& p : paths_) n += p == path;
    return n;
  }

 private:
  void serve(int c) {
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    std::string line = request.substr(0, request.find("\r\n"));
    size_t a = line.find(' '), b = line.rfind(' ');
    std::string path = a != std::string::npos && b > a ? line.substr(a + 1, b - a - 1) : std::string();
    Answer answer{"not here", 0, 404};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      paths_.push_back(path);
      if (auto it = routes_.find(path); it != routes_.end() && !it->second.empty()) {
        size_t n = served_[path]++;
        answer = it->second[std::min(n, it->second.size() - 1)];
      }
    }
    // A slow answer still ends early when the server goes away.
    for (int waited = 0; waited < answer.delayMs && !stopping_; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                       std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    // The client may hang up early (an answer over its size limit): no SIGPIPE for that.
    for (size_t sent = 0; sent < text.size();) {
      ssize_t n = send(c, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    close(c);
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::map<std::string, std::vector<Answer>> routes_;
  std::map<std::string, size_t> served_;
  std::vector<std::string> paths_;
};

}  // namespace
