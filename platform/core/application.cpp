#include "application.h"

#include <algorithm>
#include <cctype>

namespace lk {

bool Application::deliverKey(EventType key) {
  Event e{key};
  dispatch(e);
  if (!e.consumed && key == EventType::BackKey) {
    // The system's back action: as on a phone, where it closes the app, unless the host does otherwise.
    if (host_.systemBack)
      host_.systemBack();
    else
      exit(0);
  }
  return e.consumed;
}

void Application::setActive(bool active) {
  // Sent even when nothing changed: systems report a regained focus without a loss before it.
  active_ = active;
  Event e{active ? EventType::Activate : EventType::Deactivate};
  dispatch(e);
}

void Application::keepAwake(bool on) {
  keepAwake_ = on;
  if (host_.keepAwake) host_.keepAwake(on);
}

void Application::exit(int code) {
  if (!exitCode_) exitCode_ = code;
}

bool Application::isWebAddress(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return false;
  // A host must follow, and nothing that a shell or the browser's launcher could read as a switch.
  if (url.compare(colon, 3, "://") != 0 || url.size() <= colon + 3) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '`') return false;
  // The host itself, without user, password or port, may not be empty ("http://////", "http://:80").
  std::string authority = url.substr(colon + 3, url.find_first_of("/?#", colon + 3) - (colon + 3));
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority.substr(0, authority[0] == '[' ? authority.find(']') : authority.find(':'));
  return !host.empty() && host != "[";
}

bool Application::openUrl(const std::string& url) {
  if (!isWebAddress(url)) return false;
  opened_.push_back(url);
  if (host_.openInBrowser) host_.openInBrowser(url);
  return true;
}

}  // namespace lk
