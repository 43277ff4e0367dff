/*
 * Keeps one table that ties each flag's name to its field, so that clearing, lookup and listing
 * cover the same set.
 */
#include "app/MyVar.h"

namespace {
struct NamedFlag {
  std::string_view name;
  // A plain pointer, not a member pointer: the flags are static, shared by the whole program.
  bool* field;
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
  for (const NamedFlag& f : namedFlags()) *f.field = false;
}

// Null for an unknown name, which the script commands report as a fault.
bool* MyVar::flag(std::string_view name) {
  for (const NamedFlag& f : namedFlags())
    if (f.name == name) return f.field;
  return nullptr;
}

std::vector<std::string_view> MyVar::flagNames() {
  std::vector<std::string_view> out;
  for (const NamedFlag& f : namedFlags()) out.push_back(f.name);
  return out;
}
