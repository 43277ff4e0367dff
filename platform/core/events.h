// Event types, events and the dispatcher every display object and service inherits.
//
// Handlers are identified by (owner, member function): subscribing the same pair twice has no further
// effect, unsubscribing a pair that is not subscribed is harmless. A handler whose owner was destroyed is
// never called again, so no clip has to unsubscribe on its way out.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "geom.h"

namespace lk {

class DisplayObject;

enum class EventType {
  Press,           // pointer down on an object (bubbles up to the stage)
  Release,         // pointer up on an object (bubbles)
  Click,           // press and release on the same object, however far the pointer went (bubbles)
  Tap,             // a click whose pointer never left the tap slop around the press (bubbles)
  ReleaseElsewhere,  // pointer up elsewhere after a press on this object (sent to the pressed object only)
  PointerMove,     // pointer moved (stage only)
  TouchBegin,      // touch or mouse down, stage coordinates (bubbles)
  TouchEnd,        // touch or mouse up, stage coordinates (bubbles)
  FrameTick,       // once per timeline tick, after every playing clip advanced (stage only)
  Resize,          // the stage changed size (stage only)
  BackKey,         // the device back key; consume() keeps it from the system (application)
  MenuKey,
  SearchKey,
  DeleteKey,       // backspace while no input field has the focus (application)
  LeftKey,         // the arrow keys of a keyboard (application)
  RightKey,
  DownKey,
  Activate,        // the app came to the foreground (application)
  Deactivate,      // the app lost the foreground (application)
  Change,          // an input field's text changed by typing (the field)
  FocusIn,
  FocusOut,
  DeleteWhenEmpty,  // backspace in an input field that is already empty (the field)
  Complete,  // a load finished with an answer (the loader)
  IoError,   // a load failed without an answer (the loader)
};

struct Event {
  EventType type;
  DisplayObject* target = nullptr;         // where it happened
  DisplayObject* handledBy = nullptr;  // whose listeners run now
  Point where;  // where the pointer was, in stage pixels
  void consume() { consumed = true; }  // for keys: keep the system's own action from running
  void stopPropagation() { stopped = true; }
  bool consumed = false;
  bool stopped = false;
};

// Identity of a handler: the owner's address and the bytes of the member function pointer.
struct HandlerKey {
  const void* owner = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> function{};
  bool operator==(const HandlerKey&) const = default;

  template <class T, class F>
  static HandlerKey of(const T* owner, F T::*fn) {
    static_assert(sizeof(fn) <= sizeof(function), "member function pointer too large");
    HandlerKey k;
    k.owner = owner;
    std::memcpy(k.function.data(), &fn, sizeof(fn));
    return k;
  }
};

class Notifier {
 public:
  virtual ~Notifier() = default;

  // Member-function handlers; T must be a DisplayObject (its destruction ends the subscription).
  template <class T>
  void on(EventType type, T* owner, void (T::*fn)(Event&)) {
    add(type, lifeOf(owner), holdOf(owner), HandlerKey::of(owner, fn), [owner, fn](Event& e) { (owner->*fn)(e); });
  }
  template <class T>
  void on(EventType type, T* owner, void (T::*fn)()) {
    add(type, lifeOf(owner), holdOf(owner), HandlerKey::of(owner, fn), [owner, fn](Event&) { (owner->*fn)(); });
  }
  template <class T, class F>
  void off(EventType type, T* owner, F T::*fn) {
    remove(type, HandlerKey::of(owner, fn));
  }
  // Handler with an explicit identity, for owners that are not display objects (hosts, tests).
  // `life` expiring ends the subscription; `hold`, when set, keeps the owner in memory while it runs.
  void add(EventType type, std::weak_ptr<const void> life, std::weak_ptr<const void> hold, HandlerKey key,
           std::function<void(Event&)> fn);
  void remove(EventType type, const HandlerKey& key);
  bool has(EventType type, const HandlerKey& key) const;
  template <class T, class F>
  bool has(EventType type, T* owner, F T::*fn) const {
    return has(type, HandlerKey::of(owner, fn));
  }
  bool hasAny(EventType type) const;
  // Runs this dispatcher's live handlers for e.type in subscription order.
  void dispatch(Event& e);

 private:
  struct Listener {
    EventType type;
    std::weak_ptr<const void> life;
    std::weak_ptr<const void> hold;
    HandlerKey key;
    std::function<void(Event&)> fn;
    bool active = true;
  };
  template <class T>
  static std::weak_ptr<const void> lifeOf(T* owner);
  template <class T>
  static std::weak_ptr<const void> holdOf(T* owner);
  std::vector<std::shared_ptr<Listener>> listeners_;
};

// True while `life` names an owner that exists and has not been destroyed.
bool ownerAlive(const std::weak_ptr<const void>& life);

}  // namespace lk
