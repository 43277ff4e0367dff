// The pick-up of an item, written once for every clip that holds one: tap, glow, grow, pause, fade,
// icon into the inventory bar. Stand-alone pick-ups, doors and mechanisms all arm their item with it.
#pragma once

#include "state/House.h"
#include "clip.h"
#include "play/PlayScreenAccess.h"

namespace pickup {
constexpr double kGrowSeconds = 0.3;
constexpr double kPauseMs = 200;
constexpr double kFadeSeconds = 0.3;
}  // namespace pickup

// An item's frames are states (lying, lifted), not an animation: its picture rests on frame 1 until its
// pick-up turns it. A holder that shows the picture before arming it (a door swinging open) calls this
// where the picture appears; arming does it too.
void restItemPicture(lk::DisplayObject& picture);

// Arms `picture` (a child of `holder`) for its pick-up: hides it if the item is already taken, otherwise
// makes a tap on it run the sequence once. Arming an armed picture again adds nothing.
void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item, PlayScreenAccess screen);
// The same, with the play screen found above the holder.
void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item);
