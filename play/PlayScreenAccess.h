// What scene and puzzle clips need of the play screen, as plain calls, so that their code can be
// exercised without a whole play screen, and needs no play screen header.
#pragma once

#include <functional>
#include <string>

#include "display_object.h"

struct PlayScreenAccess {
  std::function<void()> disableInput{};                             // DisabledFunc
  std::function<void()> enableInput{};                              // EnabledFunc
  std::function<void(const std::string&)> playSound{};              // playSound
  std::function<lk::DisplayObject*(const std::string&)> barIcon{};  // a child of the bar `speedControl`
  std::function<void(lk::DisplayObject*)> addToBar{};               // andInvFunc
  std::function<void(lk::DisplayObject*)> removeFromBar{};          // invSpliceFun
  std::function<void(const std::string&)> moveWhenUnlocked{};       // a timed move to a view
};

// The first PlayScreen among the ancestors of `from`; calls do nothing when there is none, or once it
// has gone.
PlayScreenAccess playScreenAbove(const lk::DisplayObject& from);
