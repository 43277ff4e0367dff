// How the house's files are read, shared by their readers: a row's key=value words, and the checks of
// what a row names against the timelines, the sounds and the state record, each failing
// `FILE:LINE: fault` at the row.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asset_library.h"
#include "state/MyVar.h"
#include "text_records.h"

struct House;
struct HouseText;

namespace houserows {

// One statement's key=value words, each used at most once and none unknown.
class Keys {
 public:
  Keys(const lk::TextRecord& r, std::set<std::string> known);
  std::string get(std::string_view name, const std::string& fallback = {}) const;
  std::string need(std::string_view name) const;

 private:
  const lk::TextRecord& r_;
};

// "a,b,c" as its words; empty words are dropped.
std::vector<std::string> commaList(const std::string& text);
int positiveNumber(const lk::TextRecord& r, const std::string& key, const std::string& text);
// A number above 0 ("1.5"), for scales.
double positiveReal(const lk::TextRecord& r, const std::string& key, const std::string& text);
// Any number ("-3", "10.5"), for positions.
double real(const lk::TextRecord& r, const std::string& key, const std::string& text);

const lk::ClipDefinition* playScreenClip(const lk::AssetLibrary& assets);
const lk::ChildSpec* childOn(const lk::ClipDefinition& def, const std::string& name, int frame);

// What a row names is checked where it is read: the record's flags, the library's timelines.
struct Checker {
  const lk::AssetLibrary& assets;
  MyVar record;

  void flag(const lk::TextRecord& r, const std::string& name) const;
  const lk::ClipDefinition& clip(const lk::TextRecord& r, const std::string& name) const;
  void label(const lk::TextRecord& r, const lk::ClipDefinition& def, const std::string& label) const;
  void child(const lk::TextRecord& r, const lk::ClipDefinition& def, const std::string& name) const;
  // A child clip of the inventory bar's timeline.
  void icon(const lk::TextRecord& r, const std::string& icon) const;
  // The timeline of that child clip.
  const lk::ClipDefinition& barIcon(const lk::TextRecord& r, const std::string& icon) const;
  void view(const lk::TextRecord& r, const std::string& view) const;
  // The timeline of the play screen's child `name` as it stands in `view`.
  const lk::ClipDefinition& viewChild(const lk::TextRecord& r, const std::string& view, const std::string& name) const;
  // A sound of the library's sound table.
  void sound(const lk::TextRecord& r, const std::string& name) const;
};

// The readers of the item files (HouseItems.cpp), adding their rows to `house`: items.house first, since
// drops.house names its icons.
void readItems(const HouseText& items, const Checker& check, House& house);
void readDrops(const HouseText& drops, const Checker& check, House& house);

}  // namespace houserows
