// The pick-up of an item, written once for every clip that holds one: tap, glow, grow, pause, fade,
// icon into the inventory bar. Stand-alone pick-ups, doors and mechanisms all arm their item with it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "state/MyVar.h"
#include "clip.h"
#include "play/PlayScreenAccess.h"

struct ItemRow {
  std::string_view key;   // also the instance name of the item's picture in its holder
  bool MyVar::*taken;     // the item's `<key>_Taken` flag in MyVar
  std::string_view icon;  // its icon in the inventory bar
  double growScale;
  std::optional<double> targetY;   // in the holder's coordinates; the picture's own y when unset
  int pictureFrameBeforeGrow = 0;  // the picture (a clip) jumps to this frame before growing; 0: none
};

// Every item of the house.
std::span<const ItemRow> itemTable();
// The row of an item key; nullptr for a key that is not an item.
const ItemRow* findItem(std::string_view key);

namespace pickup {
constexpr double kGrowSeconds = 0.3;
constexpr double kPauseMs = 200;
constexpr double kFadeSeconds = 0.3;
}  // namespace pickup

// Arms `picture` (a child of `holder`) for its pick-up: hides it if the item is already taken, otherwise
// makes a tap on it run the sequence once. Arming an armed picture again adds nothing.
void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item, PlayScreenAccess screen);
// The same, with the play screen found above the holder.
void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item);
