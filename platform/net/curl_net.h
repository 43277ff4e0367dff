// The network with libcurl's multi interface: no extra threads; the runtime's loop polls it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "net.h"

typedef void CURLM;

namespace lk {

class CurlNet : public Net {
 public:
  CurlNet();
  ~CurlNet() override;

  RequestId load(const std::string& url, std::weak_ptr<const void> life,
                 std::function<void(const std::string& body)> onComplete, std::function<void()> onIoError) override;
  void cancel(RequestId id) override;
  bool pending() const override { return !requests_.empty() || !refused_.empty(); }
  void poll(int waitMs = 0) override;

  // Whether a web address names a host that can never be reached: one in the reserved .invalid domain
  // (the shipped settings' addresses), which fails without asking a name server that may take seconds.
  static bool unreachable(const std::string& url);

 private:
  struct Request;
  struct Refused {
    RequestId id;
    std::weak_ptr<const void> life;
    std::function<void()> onIoError;
  };
  std::deque<Refused> refused_;  // fail at the next poll
  CURLM* multi_ = nullptr;
  RequestId nextId_ = 1;
  std::map<RequestId, std::unique_ptr<Request>> requests_;
};

}  // namespace lk
