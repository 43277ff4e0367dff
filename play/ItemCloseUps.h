// The five item close-ups: opened by pressing their icon in the inventory bar (which hides it and saves
// the view), left by `closebtn`, which decides whether the icon comes back.
#pragma once

#include <array>
#include <string_view>

struct ItemCloseUp {
  enum class After { Nothing, BoxIconRule, BookIconRule };

  std::string_view view;
  std::string_view icon;
  std::string_view alsoOpenedBy;  // a second icon that opens it, or empty
  const char* usedUp;             // once set, closing takes the icon out of the bar; nullptr: never
  const char* onceFlag;           // when set, the icon leaves the bar only the first time
  After afterShown;               // the icon rule applied when the icon comes back
};

inline constexpr std::array<ItemCloseUp, 5> kItemCloseUps{{
    {"f5", "Photo", {}, "paper5_Taken", nullptr, ItemCloseUp::After::Nothing},
    {"f21", "Ballon", {}, "leaf4_Taken", nullptr, ItemCloseUp::After::Nothing},
    {"f24", "Box1", {}, "icon2_Taken", nullptr, ItemCloseUp::After::BoxIconRule},
    {"f29", "Book", "Book1", nullptr, nullptr, ItemCloseUp::After::BookIconRule},
    {"f39", "Green", {}, "diomand_Taken", "ee", ItemCloseUp::After::Nothing},
}};

// The close-up shown in a view; nullptr when the view is not an item close-up.
inline const ItemCloseUp* itemCloseUpAt(std::string_view view) {
  for (const ItemCloseUp& c : kItemCloseUps)
    if (c.view == view) return &c;
  return nullptr;
}

// The close-up an icon opens; nullptr for an icon that is dragged instead.
inline const ItemCloseUp* itemCloseUpOpenedBy(std::string_view icon) {
  for (const ItemCloseUp& c : kItemCloseUps)
    if (c.icon == icon || (!c.alsoOpenedBy.empty() && c.alsoOpenedBy == icon)) return &c;
  return nullptr;
}
