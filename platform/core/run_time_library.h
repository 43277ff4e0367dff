// A library opened while the game runs instead of linked, so that a run that never needs it never
// loads it and the libraries it links; its calls are found by name.
#pragma once

#include <string>

namespace lk {

class RunTimeLibrary {
 public:
  // Never unloaded once opened (opening it again only counts up): the libraries opened so leave
  // threads, handlers and decoder state behind that must not outlive their code.
  explicit RunTimeLibrary(const std::string& file);

  bool opened() const { return handle_ != nullptr; }
  // Sets fn to the call of that name, or to nullptr, remembering the first name not found.
  template <class Call>
  void find(Call& fn, const char* name) {
    fn = reinterpret_cast<Call>(lookUp(name));
  }
  // Opened with every call found.
  bool complete() const { return opened() && missing_.empty(); }
  // Why it cannot be opened (the loader's words), else the first call it lacks, else empty.
  const std::string& openFault() const { return openFault_; }
  const std::string& missing() const { return missing_; }
  void* handle() const { return handle_; }

 private:
  void* lookUp(const char* name);

  void* handle_ = nullptr;
  std::string openFault_;
  std::string missing_;
};

}  // namespace lk
