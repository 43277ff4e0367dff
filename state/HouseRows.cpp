/*
 * Turns the words of a parsed row into values and checks the names in it against the asset library
 * and the state record. A reader first builds a Keys, which refuses unknown and repeated keys,
 * then takes texts from it, converts them with the number and list helpers, and passes names to a
 * Checker. Faults are raised through the fail of the row handed in, and code after such a call
 * relies on it not returning, as where a looked-up pointer is dereferenced.
 */
#include "state/HouseRows.h"

#include <cmath>

namespace houserows {

// The row is held by reference and must outlive this object.
Keys::Keys(const lk::TextRecord& r, std::set<std::string> known) : r_(r) {
  std::set<std::string> seen;
  for (const auto& [k, v] : r.keys) {
    if (!known.count(k)) r.fail("'" + r.words[0] + "' takes no key '" + k + "'");
    if (!seen.insert(k).second) r.fail("key '" + k + "' given twice");
  }
}

// The fallback stands in for an absent key alone; a key written with an empty value gives the
// empty text. need, in contrast, refuses both.
std::string Keys::get(std::string_view name, const std::string& fallback) const {
  const std::string* v = r_.key(name);
  return v ? *v : fallback;
}

std::string Keys::need(std::string_view name) const {
  const std::string* v = r_.key(name);
  if (!v || v->empty()) r_.fail("'" + r_.words[0] + "' needs " + std::string(name) + "=");
  return *v;
}

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added comma closes the last word, which would otherwise be lost: "a,,b" is walked as
  // "a,,b," and gives a and b. Spaces stay part of a word.
  for (char c : text + ",") {
    if (c != ',') {
      word += c;
      continue;
    }
    if (!word.empty()) out.push_back(word);
    word.clear();
  }
  return out;
}

int positiveNumber(const lk::TextRecord& r, const std::string& key, const std::string& text) {
  std::size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stoi stops at the first character it cannot use, so "12x" uses 2 of 3 characters and fails.
  // For an empty text both counts are 0, and n, still 0, makes it fail.
  if (used != text.size() || n <= 0) r.fail(key + "=" + text + " is not a whole number above 0");
  return n;
}

double real(const lk::TextRecord& r, const std::string& key, const std::string& text) {
  std::size_t used = 0;
  double n = 0;
  try {
    n = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Zero is a valid position, so n cannot reveal an empty text as in positiveNumber; used == 0
  // does that. isfinite refuses "inf" and "nan", which stod accepts.
  if (used == 0 || used != text.size() || !std::isfinite(n)) r.fail(key + "=" + text + " is not a number");
  return n;
}

double positiveReal(const lk::TextRecord& r, const std::string& key, const std::string& text) {
  std::size_t used = 0;
  double n = 0;
  try {
    n = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(n) || n <= 0)
    r.fail(key + "=" + text + " is not a number above 0");
  return n;
}

const lk::ClipDefinition* playScreenClip(const lk::AssetLibrary& assets) {
  for (const lk::ClipDefinition* def : assets.definitions())
    if (def->className == "PlayScreen") return def;
  return nullptr;
}

// A name can be placed more than once along a timeline, so the frame decides which child is meant.
// The pointer leads into def.children and lasts no longer than that list.
const lk::ChildSpec* childOn(const lk::ClipDefinition& def, const std::string& name, int frame) {
  for (const lk::ChildSpec& c : def.children)
    if (c.name == name && c.covers(frame)) return &c;
  return nullptr;
}

void Checker::flag(const lk::TextRecord& r, const std::string& name) const {
  if (!record.flag(name)) r.fail("the game state record has no flag '" + name + "'");
}

const lk::ClipDefinition& Checker::clip(const lk::TextRecord& r, const std::string& name) const {
  const lk::ClipDefinition* def = assets.definition(name);
  if (!def) r.fail("no clip '" + name + "' in the timelines");
  return *def;
}

void Checker::label(const lk::TextRecord& r, const lk::ClipDefinition& def, const std::string& label) const {
  if (def.frameOf(label) == 0) r.fail("clip '" + def.name + "' has no label '" + label + "'");
}

void Checker::child(const lk::TextRecord& r, const lk::ClipDefinition& def, const std::string& name) const {
  for (const lk::ChildSpec& c : def.children)
    if (c.name == name) return;
  r.fail("clip '" + def.name + "' has no child '" + name + "'");
}

void Checker::icon(const lk::TextRecord& r, const std::string& icon) const {
  for (const lk::ClipDefinition* def : assets.definitions()) {
    if (def->className != "InventoryBar") continue;
    for (const lk::ChildSpec& c : def->children)
      if (c.name == icon) return;
    r.fail("the inventory bar has no icon '" + icon + "'");
  }
  r.fail("no clip of class InventoryBar holds the icon '" + icon + "'");
}

// The child must be a clip because its source, which may differ from the icon's name, is looked up
// as a timeline. The search ends at the first InventoryBar clip.
const lk::ClipDefinition& Checker::barIcon(const lk::TextRecord& r, const std::string& icon) const {
  for (const lk::ClipDefinition* def : assets.definitions()) {
    if (def->className != "InventoryBar") continue;
    for (const lk::ChildSpec& c : def->children)
      if (c.name == icon && c.kind == lk::ChildKind::Clip) return clip(r, c.source);
    r.fail("the inventory bar has no icon clip '" + icon + "'");
  }
  r.fail("no clip of class InventoryBar holds the icon '" + icon + "'");
}

void Checker::view(const lk::TextRecord& r, const std::string& view) const {
  const lk::ClipDefinition* screen = playScreenClip(assets);
  if (!screen) r.fail("no clip of class PlayScreen holds the view '" + view + "'");
  if (screen->frameOf(view) == 0) r.fail("the play screen has no view '" + view + "'");
}

// The view check goes first: it rules out a missing play screen and an unknown label, so the
// dereference and the frame lookup after it hold. A child of that name standing in another view
// does not count.
const lk::ClipDefinition& Checker::viewChild(const lk::TextRecord& r, const std::string& view,
                                             const std::string& name) const {
  this->view(r, view);
  const lk::ClipDefinition& screen = *playScreenClip(assets);
  const lk::ChildSpec* c = childOn(screen, name, screen.frameOf(view));
  if (!c) r.fail("the play screen has no '" + name + "' in view '" + view + "'");
  if (c->kind != lk::ChildKind::Clip) r.fail("'" + name + "' in view '" + view + "' is not a clip");
  return clip(r, c->source);
}

void Checker::sound(const lk::TextRecord& r, const std::string& name) const {
  if (!assets.sound(name)) r.fail("no sound '" + name + "' in the sound table");
}

}  // namespace houserows
