// The network with libcurl's multi interface: no extra threads for transfers; the runtime's loop
// polls it. libcurl itself is opened on a thread of its own when the first address that can be
// reached is loaded; loads made meanwhile start once it is open (and fail if it cannot be).
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>

#include "net.h"

typedef void CURLM;

namespace lk {

struct CurlLibrary;

class CurlNet : public Net {
 public:
  CurlNet();
  ~CurlNet() override;

  RequestId load(const std::string& url, std::weak_ptr<const void> life,
                 std::function<void(const std::string& body)> onComplete, std::function<void()> onIoError) override;
  void cancel(RequestId id) override;
  bool pending() const override { return !requests_.empty() || !refused_.empty() || !waiting_.empty(); }
  void poll(int waitMs = 0) override;

  // Whether a web address names a host that can never be reached: one in the reserved .invalid domain
  // (the shipped settings' addresses), which fails without asking a name server that may take seconds
  // (and without opening libcurl).
  static bool unreachable(const std::string& url);

 private:
  struct Request;
  struct Refused {
    RequestId id;
    std::weak_ptr<const void> life;
    std::function<void()> onIoError;
  };
  // A load made before libcurl was open.
  struct Waiting {
    RequestId id;
    std::string url;
    std::weak_ptr<const void> life;
    std::function<void(const std::string&)> onComplete;
    std::function<void()> onIoError;
  };
  // Takes the opened library once it is there (waiting up to waitMs for it); false while it is not.
  bool libraryReady(int waitMs);
  void begin(Waiting w);
  std::deque<Refused> refused_;  // fail at the next poll
  std::deque<Waiting> waiting_;  // start once libcurl is open
  std::future<std::shared_ptr<const CurlLibrary>> opening_;
  std::shared_ptr<const CurlLibrary> curl_;
  bool opened_ = false;  // the opening is over (curl_ is null if it failed)
  CURLM* multi_ = nullptr;
  RequestId nextId_ = 1;
  std::map<RequestId, std::unique_ptr<Request>> requests_;
};

}  // namespace lk
