// One way for a clip to wire its own handlers to the children at dotted paths below it (by default to
// a tap); a path that names nothing is skipped, and wiring twice keeps one listener.
#pragma once

#include <string_view>

#include "display_object.h"
#include "events.h"

template <class Self>
class ChildWiring {
 protected:
  void wire(std::string_view path, void (Self::*handler)(), lk::EventType type = lk::EventType::Tap) {
    Self& self = static_cast<Self&>(*this);
    if (lk::DisplayObject* o = self.descendant(path)) o->on(type, &self, handler);
  }
  void unwire(std::string_view path, void (Self::*handler)(), lk::EventType type = lk::EventType::Tap) {
    Self& self = static_cast<Self&>(*this);
    if (lk::DisplayObject* o = self.descendant(path)) o->off(type, &self, handler);
  }
};
