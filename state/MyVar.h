// The game state record: every piece of progress as a named flag, shared by the whole game.
// One record per runtime, kept as one of its services: every runtime (every test, every launch) starts
// from a fresh one. Clips reach it with myVar(*this) and never keep it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every Boolean flag that resetch() clears, in record order (clue, solved, placement, set, taken, door
// and once-only flags). IsClick is listed separately because it is not a progress flag.
#define LATCHKEY_PROGRESS_FLAGS(X)                                                                          \
  X(colorknow) X(successknow) X(number539know) X(fish) X(snake) X(dinosaur)                                \
  X(coloropen) X(successopen) X(number539open) X(number137) X(bookopen) X(symbolslove) X(opendoor)         \
  X(puzcom) X(puzcompleted)                                                                                \
  X(paper1_hit) X(paper2_hit) X(paper3_hit) X(paper4_hit) X(paper5_hit) X(key1_hit) X(stick_hit)           \
  X(pin_hit) X(leaf1_hit) X(leaf2_hit) X(leaf3_hit) X(leaf4_hit) X(leaf5_hit) X(icon1_hit) X(icon2_hit)    \
  X(icon3_hit) X(icon4_hit) X(icon5_hit) X(icon6_hit) X(icon7_hit) X(knife_hit) X(heart_hit)               \
  X(diomand_hit) X(star_hit) X(mainkey_hit)                                                                \
  X(paper_hit) X(leaf_hit) X(icon_hit) X(symbol_hit) X(symbolicon_hit)                                     \
  X(paper1_Taken) X(paper2_Taken) X(paper3_Taken) X(paper4_Taken) X(paper5_Taken) X(icon1_Taken)           \
  X(key1_Taken) X(leaf1_Taken) X(stick_Taken) X(leaf2_Taken) X(leaf3_Taken) X(pin_Taken)                   \
  X(ballon_Taken) X(leaf4_Taken) X(leaf5_Taken) X(box1_Taken) X(icon2_Taken) X(icon3_Taken)                \
  X(book_Taken) X(icon4_Taken) X(icon5_Taken) X(icon6_Taken) X(heart_Taken) X(knife_Taken)                 \
  X(green_Taken) X(diomand_Taken) X(star_Taken) X(icon7_Taken) X(mainkey_Taken) X(photo_Taken)             \
  X(door1_close) X(door1_again) X(door1_open) X(door2_close) X(door2_again)                                \
  X(door3_close) X(door3_again) X(door3_open) X(door4_close) X(door4_again)                                \
  X(door5_close) X(door5_again) X(door6_close) X(door6_again)                                              \
  X(door7_close) X(door7_again) X(door7_open) X(door8_close) X(door8_again) X(door8_open)                  \
  X(door9_close) X(door9_again) X(door10_close) X(door10_again) X(door11_close) X(door11_again)            \
  X(door12_close) X(door12_again) X(door13_close) X(door13_again) X(door13_open)                           \
  X(door14_close) X(door14_again) X(door15_close) X(door15_again) X(door16_close) X(door16_again)          \
  X(door17_close) X(door17_again)                                                                          \
  X(aaaa) X(aaz) X(ass) X(boxreach) X(puz) X(sss) X(ss1) X(leafknow) X(eee) X(el) X(ee)

namespace lk {
class AssetLibrary;
class DisplayObject;
class Runtime;
}  // namespace lk

struct MyVar {
  // True while an inventory icon is being dragged.
  bool IsClick = false;
  // The play screen's frame when an item close-up was opened; written before it is read.
  std::optional<int> cframe;
  // Whole seconds of unpaused play.
  int32_t gcount = 0;

#define LATCHKEY_DECLARE_FLAG(name) bool name = false;
  LATCHKEY_PROGRESS_FLAGS(LATCHKEY_DECLARE_FLAG)
#undef LATCHKEY_DECLARE_FLAG

  // Clears IsClick, every progress flag and every flag of the house; cframe and gcount stay.
  void resetch();

  // The Boolean fields by name (IsClick and every progress flag), then the flags of the house, for
  // the house's rows, scripts and tests.
  bool* flag(std::string_view name);
  const bool* flag(std::string_view name) const;
  // The fields' names only: the record's own flags, which every record has.
  static std::vector<std::string_view> flagNames();
  // The flags the house adds by data, in the order its file declares them.
  std::vector<std::string_view> houseFlagNames() const;

  // A record that also holds the flags of house/flags.house (`flag NAME` rows), each false until
  // raised, so that a door or an item added by data alone has flags of its own. A library without the
  // file adds none. Throws lk::AssetError "FILE:LINE: fault" on a name the record has already.
  static MyVar forHouse(const lk::AssetLibrary& assets);
  // The same from a flags.house text, named `file` in faults.
  static MyVar forHouse(const std::string& flagsText, const std::string& file);

  // The one query of a flag by name: a name the record lacks (or none) reads as false.
  bool isSet(std::string_view name) const;
  bool isSet(const char* name) const { return name && isSet(std::string_view(name)); }
  // Sets a flag by name; a name the record lacks (or none) sets nothing.
  void raise(std::string_view name);
  void raise(const char* name) {
    if (name) raise(std::string_view(name));
  }

 private:
  // The flags of the house by name (a map keeps each one's place while the record lives).
  std::map<std::string, bool, std::less<>> houseFlags_;
  std::vector<std::string> houseOrder_;
};

// The record of a runtime; the first ask provides a fresh one.
MyVar& myVar(lk::Runtime& rt);
// The record of the runtime that `anyObjectOnStage` belongs to (it must have one).
MyVar& myVar(const lk::DisplayObject& anyObjectOnStage);
