/*
 * Finds the calls and fields a clip's class exposes by name, going from clip to ClassInfo to map
 * entry, with nullptr when a step finds nothing.
 */
#include "class_registry.h"

#include <cmath>
#include <sstream>

namespace lk {

std::string scriptValueText(const ScriptValue& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* d = std::get_if<double>(&v)) {
    // Infinity fails the size test and NaN the equality, so the cast stays in range; 3.0 gives
    // "3".
    if (std::floor(*d) == *d && std::abs(*d) < 1e15) return std::to_string(static_cast<long long>(*d));
    // The stream's default six significant digits apply: 1234.5678 gives "1234.57".
    std::ostringstream s;
    s << *d;
    return s.str();
  }
  return std::get<std::string>(v);
}

const std::function<void(Clip&)>* exposedCall(const Clip* clip, std::string_view name) {
  const ClassInfo* info = clip ? clip->classInfo() : nullptr;
  if (!info) return nullptr;
  auto it = info->calls.find(name);
  return it == info->calls.end() ? nullptr : &it->second;
}

const std::function<ScriptValue(Clip&)>* exposedField(const Clip* clip, std::string_view name) {
  const ClassInfo* info = clip ? clip->classInfo() : nullptr;
  if (!info) return nullptr;
  auto it = info->fields.find(name);
  return it == info->fields.end() ? nullptr : &it->second;
}

bool callExposed(DisplayObject* object, std::string_view name) {
  auto* clip = dynamic_cast<Clip*>(object);
  const auto* call = exposedCall(clip, name);
  // A null or non-clip object yields no call, so clip is non-null here.
  if (call) (*call)(*clip);
  return call != nullptr;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

}  // namespace lk
