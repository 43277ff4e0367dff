// libcurl, opened when the first address that can be reached is loaded rather than linked: it and the
// libraries it loads (TLS, Kerberos, LDAP, SSH and more, some thirty) were a tenth of the game's
// start-up before its first frame, and the shipped settings name no host it could reach.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace lk {

struct CurlLibrary {
  decltype(&::curl_multi_init) multiInit;
  decltype(&::curl_multi_cleanup) multiCleanup;
  decltype(&::curl_multi_add_handle) multiAddHandle;
  decltype(&::curl_multi_remove_handle) multiRemoveHandle;
  decltype(&::curl_multi_perform) multiPerform;
  decltype(&::curl_multi_poll) multiPoll;
  decltype(&::curl_multi_info_read) multiInfoRead;
  decltype(&::curl_easy_init) easyInit;
  decltype(&::curl_easy_cleanup) easyCleanup;
  decltype(&::curl_easy_setopt) easySetopt;
  decltype(&::curl_easy_getinfo) easyGetinfo;

  // The library, initialised; nullptr when it cannot be opened, lacks a call or does not start.
  // `file` names another (for tests).
  static std::shared_ptr<const CurlLibrary> open(const std::string& file = "libcurl.so.4");

 private:
  CurlLibrary() = default;
};

}  // namespace lk
