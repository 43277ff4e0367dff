// A clip whose one-off animations the player may not interrupt. Each runs from a start label to a
// rest label of the clip's own timeline: the play screen's input goes off at the start and on again
// one frame before the rest (as in a door's opening), and the clip stops at the rest, where its class
// then shows what the animation brought. The class names its runs once, in `T::kRuns`; the frames are
// the labels of its timelines, so a timeline without one is a fault at its clip line.
//
//   class BalloonToy : public LockedAnimation<BalloonToy> {
//     static constexpr LockedRun kRuns[] = {{"a2", "a3"}};   // the pop
//     static void describe(lk::ClassSpec<BalloonToy>& c) { describeRuns(c); c.frame("a3", ...); }
#pragma once

#include <string>
#include <string_view>

#include "class_registry.h"
#include "play/PlayScreenAccess.h"

struct LockedRun {
  std::string_view start;  // the animation's first frame: input off
  std::string_view rest;   // its still: input came back on the frame before, and the clip stops here
};

template <class T>
class LockedAnimation : public lk::Clip {
 protected:
  // Call first in T::describe: the clip has stopped at a rest before T's own actions there run.
  static void describeRuns(lk::ClassSpec<T>& c) {
    for (const LockedRun& run : T::kRuns) {
      c.frame(std::string(run.start), &LockedAnimation::lockInput);
      c.frame(std::string(run.rest), &LockedAnimation::rest);
    }
    c.everyFrame(&LockedAnimation::unlockBeforeRest);
    c.checkTimeline(&LockedAnimation::runsFault);
  }

 private:
  void lockInput() { playScreenAbove(*this).disableInput(); }
  void rest() { stop(); }
  void unlockBeforeRest() {
    const lk::ClipDefinition* def = definition();
    if (!def) return;
    for (const LockedRun& run : T::kRuns)
      if (def->frameOf(run.rest) == shownFrame() + 1) {
        playScreenAbove(*this).enableInput();
        return;
      }
  }
  // A run needs a frame that locks and a later one that gives input back before its rest.
  static std::string runsFault(const lk::ClipDefinition& def) {
    for (const LockedRun& run : T::kRuns) {
      const int start = def.frameOf(run.start), rest = def.frameOf(run.rest);
      if (start && rest && rest < start + 2)
        return "has its rest '" + std::string(run.rest) + "' on frame " + std::to_string(rest) +
               ", not two frames or more after its start '" + std::string(run.start) + "' on frame " +
               std::to_string(start);
    }
    return "";
  }
};
