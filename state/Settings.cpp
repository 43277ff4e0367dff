#include "state/Settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "application.h"
#include "asset_library.h"

namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A settings file is a handful of short lines; anything far larger is not one (`--settings /dev/zero`).
constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr size_t kMaxLineBytes = 4096;

}  // namespace

bool Settings::isPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  return true;
}

Settings Settings::parse(const std::string& text, const std::string& file) {
  Settings s;
  const std::map<std::string, std::string Settings::*> keys = {
      {"web_server", &Settings::webServer},
      {"catalog_server", &Settings::catalogServer},
      {"featured_store_page", &Settings::featuredStorePage},
      {"rating_page", &Settings::ratingPage},
      {"walkthrough_video", &Settings::walkthroughVideo},
  };
  // Editors on some systems start a UTF-8 file with a byte order mark.
  std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  std::string line;
  int n = 0;
  auto fault = [&](const std::string& what) {
    throw lk::AssetError(file + ":" + std::to_string(n) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++n;
    if (line.size() > kMaxLineBytes) fault("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) fault("expected 'key = address'");
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    auto it = keys.find(key);
    if (it == keys.end()) fault("unknown setting '" + key + "'");
    // Addresses only ever go to the browser or to a web request: nothing else may hide here. The
    // walkthrough may also name a file of the assets' video folder, by its bare name.
    bool fileName = it->second == &Settings::walkthroughVideo && isPlainFileName(value);
    if (!fileName && !lk::Application::isWebAddress(value)) {
      if (it->second == &Settings::walkthroughVideo)
        fault("'" + key + "' must be an http or https address or the name of a file in assets/video");
      fault("'" + key + "' must be an http or https address");
    }
    if (fileName) {
      s.*(it->second) = value;
      continue;
    }
    while (!value.empty() && value.back() == '/' && it->second != &Settings::featuredStorePage)
      value.pop_back();
    s.*(it->second) = value;
  }
  return s;
}

Settings Settings::load(const std::string& path) {
  // A regular file only, and no more than the cap: not a FIFO, /dev/zero or a folder.
  return parse(lk::readAssetText(path, kMaxFileBytes), path);
}
