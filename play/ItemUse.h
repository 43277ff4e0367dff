// Using an item: what happens when a dragged icon is released over the view. Ten drop rules, one per
// view that takes items, and five checks that open a board once its whole set is placed; all of it data,
// read by dropItem().
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "display_object.h"

class PlayScreen;

enum class TargetNeeds { FirstFrame, LabelA2 };

// What a placed item starts: a slot of the target (`d1`...) from frame 2, or the target itself.
struct DropItem {
  std::string_view icon;  // the dragged icon, `Paper1`
  const char* flag;       // its placement flag, `paper1_hit`
  std::string_view slot;  // the target's slot child that shows it; empty: the target plays `playFrom`
};

struct CheckRule;

struct DropRule {
  std::string_view view;
  std::string_view target;    // the play screen's child the rule works on
  TargetNeeds needs;
  bool onHit;                 // the drop area is the target's `hit` child; otherwise the whole target
  const char* sound;
  std::string_view playFrom;  // where the target plays from for an item without a slot
  std::array<DropItem, 5> items;
  const CheckRule* check;     // run after every placement, nullptr for none
};

enum class CheckAction { PlayFromA2, ShowFrame2, PlayFromFrame2 };

struct CheckRule {
  std::string_view name;              // `checkfun1`
  std::array<const char*, 5> needs;   // every flag of the set; nullptr ends the list
  const char* sets;                   // the set's flag
  CheckAction action;                 // what the target does 500 ms later, if its view is still shown
};

std::span<const DropRule> dropRules();
std::span<const CheckRule> checkRules();

namespace itemuse {
constexpr double kCheckDelayMs = 500;
}

// The release of a dragged icon over the play screen: applies the rule of the shown view if the icon,
// the target's state and the overlap all match. Returns whether the item was used.
bool dropItem(PlayScreen& screen, lk::DisplayObject& icon);
