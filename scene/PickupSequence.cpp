#include "scene/PickupSequence.h"

#include <memory>

#include "state/MyVar.h"
#include "runtime.h"

namespace {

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
                                     if (lk::DisplayObject* icon = screen.barIcon(item.icon)) {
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
  myVar(picture).raise(item.taken);
}

}  // namespace

void restItemPicture(lk::DisplayObject& picture) {
  if (auto* clip = dynamic_cast<lk::Clip*>(&picture)) clip->showFrame(1);
}

void armPickup(lk::Clip& holder, lk::DisplayObject& picture, const ItemRow& item, PlayScreenAccess screen) {
  restItemPicture(picture);
  if (myVar(holder).isSet(item.taken)) {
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
