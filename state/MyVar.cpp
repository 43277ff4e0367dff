#include "state/MyVar.h"

#include <memory>
#include <stdexcept>

#include "runtime.h"

namespace {
struct NamedFlag {
  std::string_view name;
  bool MyVar::*field;
};

const std::vector<NamedFlag>& namedFlags() {
#define LATCHKEY_NAME_FLAG(name) NamedFlag{#name, &MyVar::name},
  static const std::vector<NamedFlag> table{NamedFlag{"IsClick", &MyVar::IsClick},
                                            LATCHKEY_PROGRESS_FLAGS(LATCHKEY_NAME_FLAG)};
#undef LATCHKEY_NAME_FLAG
  return table;
}
}  // namespace

void MyVar::resetch() {
  for (const NamedFlag& f : namedFlags()) this->*f.field = false;
}

bool* MyVar::flag(std::string_view name) {
  for (const NamedFlag& f : namedFlags())
    if (f.name == name) return &(this->*f.field);
  return nullptr;
}

const bool* MyVar::flag(std::string_view name) const {
  return const_cast<MyVar*>(this)->flag(name);
}

bool MyVar::isSet(std::string_view name) const {
  const bool* f = flag(name);
  return f && *f;
}

void MyVar::raise(std::string_view name) {
  if (bool* f = flag(name)) *f = true;
}

std::vector<std::string_view> MyVar::flagNames() {
  std::vector<std::string_view> out;
  for (const NamedFlag& f : namedFlags()) out.push_back(f.name);
  return out;
}

MyVar& myVar(lk::Runtime& rt) {
  if (MyVar* state = rt.service<MyVar>()) return *state;
  auto fresh = std::make_shared<MyVar>();
  rt.provide(fresh);
  return *fresh;
}

MyVar& myVar(const lk::DisplayObject& anyObjectOnStage) {
  lk::Runtime* rt = anyObjectOnStage.runtime();
  // Only a programming slip gets here: every clip the runtime makes belongs to it.
  if (!rt) throw std::logic_error("myVar: '" + anyObjectOnStage.name() + "' belongs to no runtime");
  return myVar(*rt);
}
