// A tiny HTTP server on loopback for tests of network loads: it answers one request and remembers it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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

}  // namespace
