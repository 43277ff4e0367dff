#include "curl_net.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "application.h"
#include "curl_library.h"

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

CurlNet::CurlNet() = default;

CurlNet::~CurlNet() {
  if (opening_.valid()) opening_.wait();
  if (!multi_) return;
  for (auto& [id, r] : requests_) {
    curl_->multiRemoveHandle(multi_, r->easy);
    curl_->easyCleanup(r->easy);
  }
  curl_->multiCleanup(multi_);
}

Net::RequestId CurlNet::load(const std::string& url, std::weak_ptr<const void> life,
                             std::function<void(const std::string&)> onComplete, std::function<void()> onIoError) {
  if (!Application::isWebAddress(url)) return 0;
  RequestId id = nextId_++;
  if (unreachable(url) || (opened_ && !multi_)) {
    refused_.push_back({id, std::move(life), std::move(onIoError)});
    return id;
  }
  Waiting w{id, url, std::move(life), std::move(onComplete), std::move(onIoError)};
  if (multi_) {
    begin(std::move(w));
    return id;
  }
  if (!opening_.valid()) opening_ = std::async(std::launch::async, [] { return CurlLibrary::open(); });
  waiting_.push_back(std::move(w));
  return id;
}

bool CurlNet::libraryReady(int waitMs) {
  if (opened_) return true;
  if (!opening_.valid()) return false;
  if (opening_.wait_for(std::chrono::milliseconds(std::max(0, waitMs))) != std::future_status::ready) return false;
  curl_ = opening_.get();
  opened_ = true;
  if (curl_) multi_ = curl_->multiInit();
  // Those made meanwhile start now, or fail at this poll when libcurl cannot be had.
  std::deque<Waiting> waiting = std::move(waiting_);
  waiting_.clear();
  for (Waiting& w : waiting) {
    if (multi_) {
      begin(std::move(w));
    } else {
      refused_.push_back({w.id, std::move(w.life), std::move(w.onIoError)});
    }
  }
  return true;
}

void CurlNet::begin(Waiting w) {
  auto r = std::make_unique<Request>();
  r->easy = curl_->easyInit();
  if (!r->easy) {
    refused_.push_back({w.id, std::move(w.life), std::move(w.onIoError)});
    return;
  }
  r->life = std::move(w.life);
  r->onComplete = std::move(w.onComplete);
  r->onIoError = std::move(w.onIoError);
  auto setopt = curl_->easySetopt;
  setopt(r->easy, CURLOPT_URL, w.url.c_str());
  // Only web addresses, also after redirects: an answer can never send us to a file or another scheme.
  setopt(r->easy, CURLOPT_PROTOCOLS_STR, "http,https");
  setopt(r->easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  setopt(r->easy, CURLOPT_FOLLOWLOCATION, 1L);
  setopt(r->easy, CURLOPT_MAXREDIRS, 5L);
  setopt(r->easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
  // A name lookup that hangs (no network) must not hold up closing the game.
  setopt(r->easy, CURLOPT_QUICK_EXIT, 1L);
#endif
  setopt(r->easy, CURLOPT_WRITEFUNCTION, collect);
  setopt(r->easy, CURLOPT_WRITEDATA, static_cast<Answer*>(r.get()));
  setopt(r->easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  setopt(r->easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(w.id));
  curl_->multiAddHandle(multi_, r->easy);
  requests_[w.id] = std::move(r);
}

bool CurlNet::unreachable(const std::string& url) {
  // The host: between "//" and the path, query or fragment, after any user part, before any port.
  size_t from = url.find("//");
  if (from == std::string::npos) return false;
  from += 2;
  std::string host = url.substr(from, url.find_first_of("/?#", from) - from);
  if (size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  if (!host.empty() && host.front() == '[') return false;  // an IPv6 address
  if (size_t colon = host.find(':'); colon != std::string::npos) host.erase(colon);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!host.empty() && host.back() == '.') host.pop_back();
  const std::string domain = "invalid";
  return host == domain || (host.size() > domain.size() && host.compare(host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0);
}

void CurlNet::cancel(RequestId id) {
  refused_.erase(std::remove_if(refused_.begin(), refused_.end(), [id](const Refused& r) { return r.id == id; }),
                 refused_.end());
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; }),
                 waiting_.end());
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  curl_->multiRemoveHandle(multi_, it->second->easy);
  curl_->easyCleanup(it->second->easy);
  requests_.erase(it);
}

void CurlNet::poll(int waitMs) {
  if (!waiting_.empty() && !libraryReady(waitMs)) waitMs = 0;  // the wait went on the opening
  // Those refused so far fail now; a handler that loads again is refused at the poll after.
  for (RequestId last = nextId_ - 1; !refused_.empty() && refused_.front().id <= last;) {
    Refused r = std::move(refused_.front());
    refused_.pop_front();
    if (!r.life.expired() && r.onIoError) r.onIoError();
  }
  if (requests_.empty()) return;
  int running = 0;
  curl_->multiPerform(multi_, &running);
  if (waitMs > 0 && running > 0) {
    curl_->multiPoll(multi_, nullptr, 0, waitMs, nullptr);
    curl_->multiPerform(multi_, &running);
  }
  std::vector<std::pair<std::unique_ptr<Request>, CURLcode>> done;
  int left = 0;
  while (CURLMsg* msg = curl_->multiInfoRead(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    auto it = requests_.find(reinterpret_cast<RequestId>(priv));
    if (it == requests_.end()) continue;
    curl_->multiRemoveHandle(multi_, msg->easy_handle);
    done.emplace_back(std::move(it->second), msg->data.result);
    requests_.erase(it);
  }
  // Callbacks run after the bookkeeping, so they may start new requests.
  for (auto& [r, result] : done) {
    curl_->easyCleanup(r->easy);
    if (r->life.expired()) continue;
    if (result == CURLE_OK) {
      if (r->onComplete) r->onComplete(r->body);
    } else if (r->onIoError) {
      r->onIoError();
    }
  }
}

}  // namespace lk
