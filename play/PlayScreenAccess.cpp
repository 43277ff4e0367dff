/*
 * Climbs from a clip to the nearest play screen and wraps its methods as callables for scene and
 * puzzle code. Each callable keeps only a weak pointer and locks it per call. A timer may
 * therefore hold one past the screen's life.
 */
#include "play/PlayScreenAccess.h"

#include <memory>

#include "play/PlayScreen.h"

PlayScreenAccess playScreenAbove(const lk::DisplayObject& from) {
  PlayScreen* found = nullptr;
  for (lk::DisplayObject* p = from.parent(); p && !found; p = p->parent())
    found = dynamic_cast<PlayScreen*>(p);
  std::weak_ptr<lk::DisplayObject> screen;
  if (found) screen = found->weak_from_this();
  auto with = [screen](auto fn) {
    return [screen, fn](auto&&... args) {
      // A destroyed clip can still be owned elsewhere, so locking alone does not prove it usable.
      if (auto s = screen.lock(); s && !s->destroyed()) return fn(static_cast<PlayScreen&>(*s), args...);
      // A default value of fn's return type: a null pointer for barIcon.
      return decltype(fn(std::declval<PlayScreen&>(), args...))();
    };
  };
  PlayScreenAccess access;
  access.disableInput = with([](PlayScreen& s) { s.DisabledFunc(); });
  access.enableInput = with([](PlayScreen& s) { s.EnabledFunc(); });
  access.playSound = with([](PlayScreen& s, const std::string& name) { s.playSound(name); });
  access.barIcon = with([](PlayScreen& s, const std::string& icon) { return s.barIcon(icon); });
  access.addToBar = with([](PlayScreen& s, lk::DisplayObject* icon) { s.andInvFunc(icon); });
  access.removeFromBar = with([](PlayScreen& s, lk::DisplayObject* icon) { s.invSpliceFun(icon); });
  access.moveWhenUnlocked = with([](PlayScreen& s, const std::string& view) { s.moveWhenUnlocked(view); });
  return access;
}
