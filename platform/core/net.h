// Loading text from an address. The runtime holds a network backend that the host installs (curl);
// it is polled from the runtime's own loop, so completions arrive between frames like every other
// event. Without a backend every load fails.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "events.h"

namespace lk {

class Net {
 public:
  virtual ~Net() = default;
  Net() = default;
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  using RequestId = uint64_t;
  // Starts a plain GET. onComplete gets the body of any answer the server gave, whatever its status;
  // onIoError runs when no answer came (no route, refused, reset, bad address). Neither runs inside
  // load(), and both are dropped, never run, once `life` has expired. Returns 0 and runs nothing when
  // the address is not http(s).
  virtual RequestId load(const std::string& url, std::weak_ptr<const void> life,
                         std::function<void(const std::string& body)> onComplete,
                         std::function<void()> onIoError) = 0;
  virtual void cancel(RequestId id) = 0;
  virtual bool pending() const = 0;
  // Moves transfers on and delivers what finished, waiting at most waitMs for activity.
  virtual void poll(int waitMs = 0) = 0;
};

// No network: every load of a web address fails with IoError at the next poll.
class NoNet : public Net {
 public:
  RequestId load(const std::string& url, std::weak_ptr<const void> life,
                 std::function<void(const std::string& body)> onComplete, std::function<void()> onIoError) override;
  void cancel(RequestId id) override;
  bool pending() const override { return !failing_.empty(); }
  void poll(int waitMs = 0) override;

 private:
  struct Failing {
    RequestId id;
    std::weak_ptr<const void> life;
    std::function<void()> onIoError;
  };
  RequestId nextId_ = 1;
  std::deque<Failing> failing_;
};

// One text load as an object: it starts when made and sends Complete (with data() set) or IoError to
// its listeners. Destroying it cancels the transfer.
class TextLoader : public Notifier {
 public:
  TextLoader(Net& net, std::string url);
  ~TextLoader() override;
  TextLoader(const TextLoader&) = delete;
  TextLoader& operator=(const TextLoader&) = delete;
  const std::string& url() const { return url_; }
  const std::string& data() const { return data_; }
  bool finished() const { return finished_; }

 private:
  Net& net_;
  std::string url_, data_;
  bool finished_ = false;
  Net::RequestId request_ = 0;
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

}  // namespace lk
