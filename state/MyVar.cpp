/*
 * Looks up, raises and clears Boolean flags by name across two stores: struct members listed in
 * one static table, and a per-record map filled from a text of 'flag NAME' rows. Lookups try the
 * table first, and forHouse refuses names that would collide, so each name means one flag. myVar
 * builds the record on a runtime's first ask and hands it over as a service, so later callers
 * share it.
 */
#include "state/MyVar.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "asset_library.h"
#include "runtime.h"
#include "text_records.h"

namespace {
struct NamedFlag {
  std::string_view name;
  bool MyVar::*field;
};

// Built once, on first use. Member pointers rather than addresses let one table serve every
// record, and the names are string literals, so views of them never dangle.
const std::vector<NamedFlag>& namedFlags() {
#define LATCHKEY_NAME_FLAG(name) NamedFlag{#name, &MyVar::name},
  static const std::vector<NamedFlag> table{NamedFlag{"IsClick", &MyVar::IsClick},
                                            LATCHKEY_PROGRESS_FLAGS(LATCHKEY_NAME_FLAG)};
#undef LATCHKEY_NAME_FLAG
  return table;
}
constexpr std::size_t kMaxFlagsFileBytes = 1u << 20;
}  // namespace

void MyVar::resetch() {
  for (const NamedFlag& f : namedFlags()) this->*f.field = false;
  // Values are cleared but entries stay, so pointers from flag() and the declared names survive a
  // reset.
  for (auto& [name, value] : houseFlags_) value = false;
}

bool* MyVar::flag(std::string_view name) {
  for (const NamedFlag& f : namedFlags())
    if (f.name == name) return &(this->*f.field);
  if (auto it = houseFlags_.find(name); it != houseFlags_.end()) return &it->second;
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

std::vector<std::string_view> MyVar::houseFlagNames() const {
  return {houseOrder_.begin(), houseOrder_.end()};
}

MyVar MyVar::forHouse(const std::string& flagsText, const std::string& file) {
  MyVar record;
  for (const lk::TextRecord& r : lk::parseRecords(flagsText, file)) {
    if (!r.children.empty()) r.children.front().fail("a flag row has no indented lines");
    if (r.words.empty() || r.words[0] != "flag") r.fail("the house's flags are 'flag NAME' rows");
    if (r.words.size() != 2 || !r.keys.empty()) r.fail("flag takes one name: flag NAME");
    const std::string& name = r.words[1];
    if (record.houseFlags_.count(name)) r.fail("flag '" + name + "' is declared twice");
    // Repeats among the house's own names were refused just above, so a hit here must be a struct
    // member.
    if (record.flag(name)) r.fail("flag '" + name + "' is a field of the game state record already");
    record.houseFlags_.emplace(name, false);
    record.houseOrder_.push_back(name);
  }
  return record;
}

MyVar MyVar::forHouse(const lk::AssetLibrary& assets) {
  const std::filesystem::path file = std::filesystem::path(assets.dir()) / "house" / "flags.house";
  std::error_code ec;
  // With an error code, a failed check counts as an absent file instead of throwing.
  if (assets.dir().empty() || !std::filesystem::exists(file, ec)) return MyVar{};
  return forHouse(lk::readAssetText(file, kMaxFlagsFileBytes), file.string());
}

MyVar& myVar(lk::Runtime& rt) {
  if (MyVar* state = rt.service<MyVar>()) return *state;
  auto fresh = std::make_shared<MyVar>();
  try {
    *fresh = MyVar::forHouse(rt.assets());
  } catch (const lk::AssetError& e) {
    // A faulty file leaves the default record in place; it is still provided below, so the game
    // runs without house flags.
    rt.reportFault(e.what());
  }
  rt.provide(fresh);
  return *fresh;
}

MyVar& myVar(const lk::DisplayObject& anyObjectOnStage) {
  lk::Runtime* rt = anyObjectOnStage.runtime();
  // Only a programming slip gets here: every clip the runtime makes belongs to it.
  if (!rt) throw std::logic_error("myVar: '" + anyObjectOnStage.name() + "' belongs to no runtime");
  return myVar(*rt);
}
