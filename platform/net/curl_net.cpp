#include "curl_net.h"

#include <curl/curl.h>

#include <vector>

#include "application.h"

namespace lk {

struct CurlNet::Request {
  CURL* easy = nullptr;
  std::string body;
  std::weak_ptr<const void> life;
  std::function<void(const std::string&)> onComplete;
  std::function<void()> onIoError;
};

namespace {
size_t collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}
}  // namespace

CurlNet::CurlNet() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

CurlNet::~CurlNet() {
  for (auto& [id, r] : requests_) {
    curl_multi_remove_handle(multi_, r->easy);
    curl_easy_cleanup(r->easy);
  }
  curl_multi_cleanup(multi_);
}

Net::RequestId CurlNet::load(const std::string& url, std::weak_ptr<const void> life,
                             std::function<void(const std::string&)> onComplete, std::function<void()> onIoError) {
  if (!multi_ || !Application::isWebAddress(url)) return 0;
  auto r = std::make_unique<Request>();
  r->easy = curl_easy_init();
  if (!r->easy) return 0;
  r->life = std::move(life);
  r->onComplete = std::move(onComplete);
  r->onIoError = std::move(onIoError);
  curl_easy_setopt(r->easy, CURLOPT_URL, url.c_str());
  // Only web addresses, also after redirects: an answer can never send us to a file or another scheme.
  curl_easy_setopt(r->easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(r->easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(r->easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(r->easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(r->easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
  // A name lookup that hangs (no network) must not hold up closing the game.
  curl_easy_setopt(r->easy, CURLOPT_QUICK_EXIT, 1L);
#endif
  curl_easy_setopt(r->easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(r->easy, CURLOPT_WRITEDATA, &r->body);
  curl_easy_setopt(r->easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(16 << 20));
  RequestId id = nextId_++;
  curl_easy_setopt(r->easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(id));
  curl_multi_add_handle(multi_, r->easy);
  requests_[id] = std::move(r);
  return id;
}

void CurlNet::cancel(RequestId id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  curl_multi_remove_handle(multi_, it->second->easy);
  curl_easy_cleanup(it->second->easy);
  requests_.erase(it);
}

void CurlNet::poll(int waitMs) {
  if (requests_.empty()) return;
  int running = 0;
  curl_multi_perform(multi_, &running);
  if (waitMs > 0 && running > 0) {
    curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    curl_multi_perform(multi_, &running);
  }
  std::vector<std::pair<std::unique_ptr<Request>, CURLcode>> done;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    auto it = requests_.find(reinterpret_cast<RequestId>(priv));
    if (it == requests_.end()) continue;
    curl_multi_remove_handle(multi_, msg->easy_handle);
    done.emplace_back(std::move(it->second), msg->data.result);
    requests_.erase(it);
  }
  // Callbacks run after the bookkeeping, so they may start new requests.
  for (auto& [r, result] : done) {
    curl_easy_cleanup(r->easy);
    if (r->life.expired()) continue;
    if (result == CURLE_OK) {
      if (r->onComplete) r->onComplete(r->body);
    } else if (r->onIoError) {
      r->onIoError();
    }
  }
}

}  // namespace lk
