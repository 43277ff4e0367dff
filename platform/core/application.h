// The application's services: device keys, foreground changes, keep-awake, exit and the browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "events.h"

namespace lk {

// Listeners subscribe with on(EventType::BackKey / MenuKey / SearchKey / Activate / Deactivate, ...).
class Application : public Notifier {
 public:
  // What the host does for the calls below.
  struct Host {
    std::function<void(bool)> keepAwake;
    std::function<void(const std::string&)> openInBrowser;  // only ever given http(s) addresses
    std::function<void()> systemBack;                       // the system's own back action (default: exit 0)
  };
  explicit Application(Host host = {}) : host_(std::move(host)) {}
  void setHost(Host h) { host_ = std::move(h); }

  // Sends a key to the listeners; when none consumed it, runs the system's own action.
  // Returns whether it was consumed.
  bool deliverKey(EventType key);
  void setActive(bool active);
  bool active() const { return active_; }

  void keepAwake(bool on);
  bool keptAwake() const { return keepAwake_; }
  // Ends the run with a code (the host stops its loop).
  void exit(int code);
  std::optional<int> exitCode() const { return exitCode_; }
  // Opens an address in the system browser. Only http and https addresses are opened; anything else
  // is refused and false returned.
  bool openUrl(const std::string& url);
  static bool isWebAddress(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return opened_; }

 private:
  Host host_;
  bool active_ = true;
  bool keepAwake_ = false;
  std::optional<int> exitCode_;
  std::vector<std::string> opened_;
};

}  // namespace lk
