// Loading text from an address with libcurl's multi interface, polled from the runtime's own loop:
// no extra threads, completions arrive between frames like every other event.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "events.h"

typedef void CURLM;

namespace lk {

class Net {
 public:
  Net();
  ~Net();
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  using RequestId = uint64_t;
  // Starts a plain GET. onComplete gets the body of any answer the server gave, whatever its status;
  // onIoError runs when no answer came (no route, refused, reset, bad address). Both are dropped,
  // never run, once `life` has expired. Returns 0 and runs nothing when the address is not http(s).
  RequestId load(const std::string& url, std::weak_ptr<const void> life,
                 std::function<void(const std::string& body)> onComplete, std::function<void()> onIoError);
  void cancel(RequestId id);
  bool pending() const { return !requests_.empty(); }
  // Moves transfers on and delivers what finished, waiting at most waitMs for activity.
  void poll(int waitMs = 0);

 private:
  struct Request;
  CURLM* multi_ = nullptr;
  RequestId nextId_ = 1;
  std::map<RequestId, std::unique_ptr<Request>> requests_;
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
