/*
 * Turns script values into text and finds registered classes by name, giving null for an unknown
 * one.
 */
#include "class_registry.h"

#include <cmath>
#include <sstream>

namespace lk {

std::string scriptValueText(const ScriptValue& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* d = std::get_if<double>(&v)) {
    // 3.0 prints as 3 and 2.5 goes to the stream; the bound keeps the cast in range.
    if (std::floor(*d) == *d && std::abs(*d) < 1e15) return std::to_string(static_cast<long long>(*d));
    std::ostringstream s;
    s << *d;
    return s.str();
  }
  return std::get<std::string>(v);
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

}  // namespace lk
