// The cap on the size of an answer holds also when the server never says how long it is.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "curl_net.h"

namespace {

// Answers one request with a chunked body of `total` bytes, or fewer when the reader hangs up.
class ChunkedServer {
 public:
  explicit ChunkedServer(size_t total) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 1);
    thread_ = std::thread([this, total] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      auto send = [c](const std::string& s) { return ::send(c, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); };
      bool open = send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
      const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
      while (open && sent_ < total) {
        open = send(chunk);
        if (open) sent_ += 0x10000;
      }
      if (open) send("0\r\n\r\n");
      close(c);
    });
  }
  ~ChunkedServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  size_t sent() const { return sent_; }

 private:
  int fd_ = -1, port_ = 0;
  std::atomic<size_t> sent_{0};
  std::thread thread_;
};

struct Outcome {
  bool complete = false, ioError = false;
  size_t bodySize = 0;
};

Outcome load(int port) {
  lk::CurlNet net;
  Outcome out;
  auto life = std::make_shared<int>(0);
  net.load("http://127.0.0.1:" + std::to_string(port) + "/", life,
           [&](const std::string& body) { out.complete = true, out.bodySize = body.size(); },
           [&] { out.ioError = true; });
  while (net.pending()) net.poll(50);
  return out;
}

TEST(NetCapTest, AnAnswerOfUnannouncedLengthStopsAtTheCap) {
  {
    ChunkedServer small(1 << 20);
    Outcome o = load(small.port());
    EXPECT_TRUE(o.complete);
    EXPECT_EQ(o.bodySize, size_t(1) << 20);
  }
  {
    // Four times the cap, and well-formed to its end: read in full, it would complete.
    ChunkedServer flood(size_t(64) << 20);
    Outcome o = load(flood.port());
    EXPECT_FALSE(o.complete) << o.bodySize;
    EXPECT_TRUE(o.ioError);
    EXPECT_LT(flood.sent(), size_t(32) << 20);
  }
}

}  // namespace
