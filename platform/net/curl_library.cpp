#include "curl_library.h"

#include "run_time_library.h"

namespace lk {

std::shared_ptr<const CurlLibrary> CurlLibrary::open(const std::string& file) {
  // Never unloaded: libcurl's TLS libraries keep handlers and thread data that must not outlive
  // their code.
  RunTimeLibrary calls(file);
  if (!calls.opened()) return nullptr;
  std::shared_ptr<CurlLibrary> lib(new CurlLibrary);
  decltype(&::curl_global_init) globalInit = nullptr;
  calls.find(globalInit, "curl_global_init");
  calls.find(lib->multiInit, "curl_multi_init");
  calls.find(lib->multiCleanup, "curl_multi_cleanup");
  calls.find(lib->multiAddHandle, "curl_multi_add_handle");
  calls.find(lib->multiRemoveHandle, "curl_multi_remove_handle");
  calls.find(lib->multiPerform, "curl_multi_perform");
  calls.find(lib->multiPoll, "curl_multi_poll");
  calls.find(lib->multiInfoRead, "curl_multi_info_read");
  calls.find(lib->easyInit, "curl_easy_init");
  calls.find(lib->easyCleanup, "curl_easy_cleanup");
  calls.find(lib->easySetopt, "curl_easy_setopt");
  calls.find(lib->easyGetinfo, "curl_easy_getinfo");
  // Once for the process; each later open only finds it done.
  if (!calls.complete() || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return lib;
}

}  // namespace lk
