#include "scene/PickupSequence.h"

#include <array>
#include <memory>

#include "state/MyVar.h"
#include "runtime.h"

namespace {

const std::array<ItemRow, 30> kItems = {{
    {"stick", &MyVar::stick_Taken, "Stick", 1, {}},
    {"pin", &MyVar::pin_Taken, "Pin", 2, {}},
    {"box1", &MyVar::box1_Taken, "Box1", 2, {}},
    {"knife", &MyVar::knife_Taken, "Knife", 2, {}},
    {"green", &MyVar::green_Taken, "Green", 2, {}},
    {"photo", &MyVar::photo_Taken, "Photo", 1.5, {}},
    {"book", &MyVar::book_Taken, "Book", 1, {}},
    {"key1", &MyVar::key1_Taken, "Key1", 2, {}},
    {"ballon", &MyVar::ballon_Taken, "Ballon", 2, {}},
    {"paper1", &MyVar::paper1_Taken, "Paper1", 3, 3},
    {"paper3", &MyVar::paper3_Taken, "Paper3", 2, {}},
    {"icon1", &MyVar::icon1_Taken, "Icon1", 3, {}},
    {"leaf1", &MyVar::leaf1_Taken, "Leaf1", 2, {}, 2},
    {"leaf3", &MyVar::leaf3_Taken, "Leaf3", 2, {}},
    {"leaf5", &MyVar::leaf5_Taken, "Leaf5", 2, {}},
    {"icon3", &MyVar::icon3_Taken, "Icon3", 2, 10},
    {"icon4", &MyVar::icon4_Taken, "Icon4", 4, {}},
    {"icon6", &MyVar::icon6_Taken, "Icon6", 2, {}},
    {"heart", &MyVar::heart_Taken, "Heart", 2, {}},
    {"star", &MyVar::star_Taken, "Star", 4, {}},
    {"icon7", &MyVar::icon7_Taken, "Icon7", 2, {}},
    {"mainkey", &MyVar::mainkey_Taken, "Mainkey", 2, {}},
    {"paper5", &MyVar::paper5_Taken, "Paper5", 2, {}},
    {"icon5", &MyVar::icon5_Taken, "Icon5", 2, {}},
    {"leaf2", &MyVar::leaf2_Taken, "Leaf2", 5, {}},
    {"paper2", &MyVar::paper2_Taken, "Paper2", 3, {}},
    {"paper4", &MyVar::paper4_Taken, "Paper4", 2, {}},
    {"icon2", &MyVar::icon2_Taken, "Icon2", 2, {}},
    {"diomand", &MyVar::diomand_Taken, "Diomand", 3, {}},
    {"leaf4", &MyVar::leaf4_Taken, "Leaf4", 5, 50},
}};

lk::GlowFilter pickupGlow() {
  lk::GlowFilter glow;
  glow.color = lk::Color{0xFFFFFF, 1};
  glow.blurX = 7;
  glow.blurY = 7;
  glow.strength = 5;
  glow.quality = 1;
  return glow;
}

// The tap listener's identity: one per picture, so arming twice keeps one listener.
lk::HandlerKey tapKey(const lk::DisplayObject& picture) {
  lk::HandlerKey key;
  key.owner = &picture;
  key.function[0] = 'P';
  return key;
}

// After the grow: a pause, the fade, then the icon goes into the bar.
void pauseAndFade(lk::DisplayObject& picture, const ItemRow& item, const PlayScreenAccess& screen) {
  picture.runtime()->timers().delay(&picture, pickup::kPauseMs, [&picture, &item, screen] {
    picture.runtime()->tweens().to(&picture, pickup::kFadeSeconds, lk::TweenTo{.alpha = 0},
                                   lk::Easing::Default, 0, [&picture, &item, screen] {
                                     screen.enableInput();
                                     picture.setVisible(false);
                                     if (lk::DisplayObject* icon = screen.barIcon(std::string(item.icon))) {
                                       icon->setVisible(true);
                                       screen.addToBar(icon);
                                     }
                                   });
  });
}

// The tap: sound, glow, no more taps, raise, lock input, grow; the item counts as taken at once.
void collect(lk::DisplayObject& holder, lk::DisplayObject& picture, const ItemRow& item,
             const PlayScreenAccess& screen) {
  screen.playSound("collect");
  picture.setGlow(pickupGlow());
  picture.remove(lk::EventType::Tap, tapKey(picture));
  if (picture.parent() == &holder) holder.bringToTop(&picture);
  screen.disableInput();
  if (item.pictureFrameBeforeGrow > 0) {
    if (auto* clip = dynamic_cast<lk::Clip*>(&picture)) clip->showFrame(item.pictureFrameBeforeGrow);
  }
  lk::TweenTo grow{.x = picture.x(),
                   .y = item.targetY.value_or(picture.y()),
                   .scaleX = item.growScale,
                   .scaleY = item.growScale};
  picture.runtime()->tweens().to(&picture, pickup::kGrowSeconds, grow, lk::Easing::Default, 0,
                                 [&picture, &item, screen] { pauseAndFade(picture, item, screen); });
  myVar(picture).*item.taken = true;
}

}  // namespace

std::span<const ItemRow> itemTable() {
  return kItems;
}

const ItemRow* findItem(std::string_view key) {
  for (const ItemRow& row : kItems) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item, PlayScreenAccess screen) {
  if (myVar(holder).*item.taken) {
    picture.setVisible(false);
    return;
  }
  // The handler holds the picture only weakly, so a picture destroyed with its view ends it.
  std::weak_ptr<lk::DisplayObject> weakPicture = picture.weak_from_this();
  std::weak_ptr<lk::DisplayObject> weakHolder = holder.weak_from_this();
  picture.add(lk::EventType::Tap, picture.life(), weakPicture, tapKey(picture),
              [weakPicture, weakHolder, &item, screen = std::move(screen)](lk::Event&) {
                auto p = weakPicture.lock();
                auto h = weakHolder.lock();
                if (p && h) collect(*h, *p, item, screen);
              });
}

void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item) {
  armPickup(holder, picture, item, playScreenAbove(holder));
}
