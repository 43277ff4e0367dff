// The addresses of the publisher's servers and pages, from one settings file (assets/settings.txt or
// --settings FILE). The shipped file uses the reserved .invalid domain, so a build without the real
// addresses simply finds nothing and leaves its online features inert (its loads fail at once, without
// asking a name server).
//
// Format: `key = value` a line, `#` starts a comment. Every value is an http or https address, except
// that the walkthrough video may be the bare name of a file in assets/video.
#pragma once

#include <string>

struct Settings {
  std::string webServer;          // the probe: webServer + "/amfphp/gateway.php"
  std::string catalogServer;      // the catalog and its counter link
  std::string featuredStorePage;  // the congratulations screen's featured game
  std::string ratingPage;         // this app's rating page in the store
  // The walkthrough video: an http(s) address, or after loading the full path of a file of the assets
  // (the settings file names it by its bare name in assets/video).
  std::string walkthroughVideo;
  // A bare file name: letters, digits, '.', '-', '_', not starting with '.'.
  static bool isPlainFileName(const std::string& name);

  std::string probeAddress() const { return webServer + "/amfphp/gateway.php"; }

  // Reads a settings file; throws lk::AssetError "FILE: fault" on one that is not a regular file (a
  // FIFO, a device, a folder) or is over 64 KB, "FILE:LINE: fault" on a line over 4 KB, an unknown key, a missing '=' or an address that is not http(s)
  // with a host. A UTF-8 byte order mark at the start is skipped.
  static Settings load(const std::string& path);
  static Settings parse(const std::string& text, const std::string& file);
};
