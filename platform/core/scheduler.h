// One clock for the whole runtime: one-shot delays, repeating intervals and property tweens.
// The host advances it (real time in the window, script time headless). Every timer and tween has an
// owner; once the owner is destroyed it never runs again.
#pragma once

#include <algorithm>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lk {

class DisplayObject;
using TimerId = uint64_t;

class Timers {
 public:
  // fn runs once, ms after now.
  TimerId delay(const DisplayObject* owner, double ms, std::function<void()> fn);
  // fn runs every ms (at least 1 ms) until cancelled.
  TimerId interval(const DisplayObject* owner, double ms, std::function<void()> fn);
  TimerId delay(std::weak_ptr<const void> life, double ms, std::function<void()> fn);
  TimerId interval(std::weak_ptr<const void> life, double ms, std::function<void()> fn);
  void cancel(TimerId id);
  bool active(TimerId id) const;

  // Time of the next live timer, if any (microseconds).
  std::optional<int64_t> nextDue() const;
  // Runs every timer due at or before `now`, in due order (ties by creation).
  void runDue(int64_t now);
  // Moves the clock on without running anything, so that timers made before runDue (in a tween's
  // completion, say) count from the right moment.
  void advanceClock(int64_t now) { now_ = std::max(now_, now); }
  int64_t now() const { return now_; }
  size_t pending() const;

 private:
  struct Timer {
    TimerId id;
    int64_t due;
    int64_t period;  // 0 for a one-shot delay
    std::weak_ptr<const void> life;
    std::function<void()> fn;
  };
  TimerId add(std::weak_ptr<const void> life, double ms, bool repeat, std::function<void()> fn);
  int64_t now_ = 0;
  TimerId nextId_ = 1;
  std::map<std::pair<int64_t, TimerId>, Timer> queue_;
  std::map<TimerId, int64_t> dueOf_;
};

enum class Easing { Default, BackInOut, Linear };

struct TweenTo {
  std::optional<double> x{}, y{}, scaleX{}, scaleY{}, alpha{};
};

class Tweens {
 public:
  // Tweens `target` from its current values to `to` over `seconds`, starting after `delaySeconds`.
  // A new tween of a property replaces the running tween of that property on the same target.
  // onComplete runs once at the end, unless the target was destroyed.
  void to(DisplayObject* target, double seconds, TweenTo to, Easing easing = Easing::Default,
          double delaySeconds = 0, std::function<void()> onComplete = {});
  void killTweensOf(const DisplayObject* target);
  bool isTweening(const DisplayObject* target) const;

  // Applies every tween's value at `now`; finishes (and calls back) those that ended by `now`.
  void update(int64_t now);
  // End time of the soonest tween still running or waiting to start.
  std::optional<int64_t> nextEnd() const;
  bool any() const { return !tweens_.empty(); }

  static double ease(Easing e, double t);

 private:
  struct Tween {
    std::weak_ptr<const void> life;
    DisplayObject* target;
    int64_t start, end;
    bool begun = false;
    TweenTo from, to;
    Easing easing;
    std::function<void()> onComplete;
  };
  int64_t now_ = 0;
  std::vector<std::shared_ptr<Tween>> tweens_;
  friend class Runtime;
  void setNow(int64_t n) { now_ = n; }
};

}  // namespace lk
