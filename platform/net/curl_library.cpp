#include "curl_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace lk {

std::shared_ptr<const CurlLibrary> CurlLibrary::open(const std::string& file) {
  // Never unloaded: libcurl's TLS libraries keep handlers and thread data that must not outlive
  // their code.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return nullptr;
  std::shared_ptr<CurlLibrary> lib(new CurlLibrary);
  bool complete = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    complete = complete && fn;
  };
  decltype(&::curl_global_init) globalInit = nullptr;
  bind(globalInit, "curl_global_init");
  bind(lib->multiInit, "curl_multi_init");
  bind(lib->multiCleanup, "curl_multi_cleanup");
  bind(lib->multiAddHandle, "curl_multi_add_handle");
  bind(lib->multiRemoveHandle, "curl_multi_remove_handle");
  bind(lib->multiPerform, "curl_multi_perform");
  bind(lib->multiPoll, "curl_multi_poll");
  bind(lib->multiInfoRead, "curl_multi_info_read");
  bind(lib->easyInit, "curl_easy_init");
  bind(lib->easyCleanup, "curl_easy_cleanup");
  bind(lib->easySetopt, "curl_easy_setopt");
  bind(lib->easyGetinfo, "curl_easy_getinfo");
  // Once for the process; each later open only finds it done.
  if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return lib;
}

}  // namespace lk
