// Using an item: what happens when a dragged icon is released over the view. The drop rules (one per
// view that takes items) and the sets that open a board once all their items are placed are the rows
// of house/drops.house, read by dropItem().
#pragma once

#include "display_object.h"

class PlayScreen;

namespace itemuse {
constexpr double kCheckDelayMs = 500;
}

// The release of a dragged icon over the play screen: applies the rule of the shown view if the icon,
// the target's state and the overlap all match. Returns whether the item was used.
bool dropItem(PlayScreen& screen, lk::DisplayObject& icon);
