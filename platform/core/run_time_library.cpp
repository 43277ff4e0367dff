/*
 * Opens a library and finds its calls by name, keeping faults as text.
 */
#include "run_time_library.h"

#include <dlfcn.h>

namespace lk {

RunTimeLibrary::RunTimeLibrary(const std::string& file) {
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* why = dlerror();
    openFault_ = why ? why : "cannot open " + file;
  }
}

void* RunTimeLibrary::lookUp(const char* name) {
  // Guarded because dlsym can take a null handle as a program-wide search.
  void* call = handle_ ? dlsym(handle_, name) : nullptr;
  if (!call && missing_.empty()) missing_ = name;
  return call;
}

}  // namespace lk
