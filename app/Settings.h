// The addresses of the publisher's servers and pages, from one settings file (assets/settings.txt or
// --settings FILE). The shipped file uses the reserved .invalid domain, so a build without the real
// addresses simply finds nothing and leaves its online features inert.
//
// Format: `key = value` a line, `#` starts a comment. Every value is an http or https address.
#pragma once

#include <string>

struct Settings {
  std::string webServer;          // the probe: webServer + "/amfphp/gateway.php"
  std::string catalogServer;      // the catalog and its counter link
  std::string featuredStorePage;  // the congratulations screen's featured game
  std::string ratingPage;         // this app's rating page in the store
  std::string walkthroughVideo;   // the walkthrough's embeddable video

  std::string probeAddress() const { return webServer + "/amfphp/gateway.php"; }

  // Reads a settings file; throws lk::AssetError "FILE:LINE: fault" on an unreadable file, one over
  // 64 KB or with a line over 4 KB, an unknown key, a missing '=' or an address that is not http(s)
  // with a host. A UTF-8 byte order mark at the start is skipped.
  static Settings load(const std::string& path);
  static Settings parse(const std::string& text, const std::string& file);
};
