#include "net.h"

#include <algorithm>

#include "application.h"

namespace lk {

Net::RequestId NoNet::load(const std::string& url, std::weak_ptr<const void> life,
                           std::function<void(const std::string&)>, std::function<void()> onIoError) {
  if (!Application::isWebAddress(url)) return 0;
  RequestId id = nextId_++;
  failing_.push_back({id, std::move(life), std::move(onIoError)});
  return id;
}

void NoNet::cancel(RequestId id) {
  failing_.erase(std::remove_if(failing_.begin(), failing_.end(), [id](const Failing& f) { return f.id == id; }),
                 failing_.end());
}

void NoNet::poll(int) {
  // Only those asked for so far: a handler that loads again fails at the poll after. A handler may
  // cancel others; those are gone from the queue before their turn.
  RequestId last = nextId_ - 1;
  while (!failing_.empty() && failing_.front().id <= last) {
    Failing f = std::move(failing_.front());
    failing_.pop_front();
    if (!f.life.expired() && f.onIoError) f.onIoError();
  }
}

TextLoader::TextLoader(Net& net, std::string url) : net_(net), url_(std::move(url)) {
  auto finish = [this](EventType type) {
    finished_ = true;
    request_ = 0;
    Event e{type};
    dispatch(e);
  };
  request_ = net_.load(
      url_, life_,
      [this, finish](const std::string& body) {
        data_ = body;
        finish(EventType::Complete);
      },
      [finish] { finish(EventType::IoError); });
}

TextLoader::~TextLoader() {
  if (request_) net_.cancel(request_);
}

}  // namespace lk
