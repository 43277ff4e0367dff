#include "curl_net.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "application.h"

namespace lk {

namespace {
// The largest answer any load takes. Counted here: libcurl applies its own size limit only to answers
// that announce their length, and an endless chunked answer would otherwise grow without bound.
constexpr size_t kMaxAnswerBytes = 16 << 20;

// What the write callback fills: the answer and its byte count.
struct Answer {
  std::string body;
  size_t received = 0;  // bytes of the answer so far, counted against the cap
};

size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<Answer*>(user);
  size_t bytes = size * n;
  r->received += bytes;
  if (r->received > kMaxAnswerBytes) return 0;  // stops the transfer: it ends as an I/O error
  r->body.append(data, bytes);
  return bytes;
}
}  // namespace

struct CurlNet::Request : Answer {
  CURL* easy = nullptr;
  std::weak_ptr<const void> life;
  std::function<void(const std::string&)> onComplete;
  std::function<void()> onIoError;
};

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
  if (unreachable(url)) {
    RequestId id = nextId_++;
    refused_.push_back({id, std::move(life), std::move(onIoError)});
    return id;
  }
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
  curl_easy_setopt(r->easy, CURLOPT_WRITEDATA, static_cast<Answer*>(r.get()));
  curl_easy_setopt(r->easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  RequestId id = nextId_++;
  curl_easy_setopt(r->easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(id));
  curl_multi_add_handle(multi_, r->easy);
  requests_[id] = std::move(r);
  return id;
}

bool CurlNet::unreachable(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return false;
  std::string host;
  char* part = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK && curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
  }
  curl_url_cleanup(u);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!host.empty() && host.back() == '.') host.pop_back();
  const std::string domain = "invalid";
  return host == domain || (host.size() > domain.size() && host.compare(host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0);
}

void CurlNet::cancel(RequestId id) {
  refused_.erase(std::remove_if(refused_.begin(), refused_.end(), [id](const Refused& r) { return r.id == id; }),
                 refused_.end());
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  curl_multi_remove_handle(multi_, it->second->easy);
  curl_easy_cleanup(it->second->easy);
  requests_.erase(it);
}

void CurlNet::poll(int waitMs) {
  // Those refused so far fail now; a handler that loads again is refused at the poll after.
  for (RequestId last = nextId_ - 1; !refused_.empty() && refused_.front().id <= last;) {
    Refused r = std::move(refused_.front());
    refused_.pop_front();
    if (!r.life.expired() && r.onIoError) r.onIoError();
  }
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
