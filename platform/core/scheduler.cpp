/*
 * Runs callbacks at set times and moves display objects' properties over time, on a microsecond
 * clock that the caller pushes forward. Timers keeps a queue sorted by due time and id, with an
 * index from id to due time; both change together. Tweens keeps a list whose entries update()
 * moves and, at their end, removes before calling their callback. Both hold a weak life token of
 * the owner, and work whose owner is gone is dropped without a call.
 */
#include "scheduler.h"

#include <algorithm>
#include <cmath>

#include "display_object.h"

namespace lk {

namespace {
int64_t toUs(double ms) { return static_cast<int64_t>(std::llround(ms * 1000.0)); }
}  // namespace

TimerId Timers::delay(const DisplayObject* owner, double ms, std::function<void()> fn) {
  return add(owner->life(), ms, false, std::move(fn));
}
TimerId Timers::interval(const DisplayObject* owner, double ms, std::function<void()> fn) {
  return add(owner->life(), ms, true, std::move(fn));
}
TimerId Timers::delay(std::weak_ptr<const void> life, double ms, std::function<void()> fn) {
  return add(std::move(life), ms, false, std::move(fn));
}
TimerId Timers::interval(std::weak_ptr<const void> life, double ms, std::function<void()> fn) {
  return add(std::move(life), ms, true, std::move(fn));
}

TimerId Timers::add(std::weak_ptr<const void> life, double ms, bool repeat, std::function<void()> fn) {
  // An interval gets at least 1000 us, as a period of 0 would mark it as one-shot in runDue; 0.2
  // ms becomes 1000 us. A negative delay counts as 0.
  int64_t period = std::max<int64_t>(repeat ? 1000 : 0, toUs(std::max(0.0, ms)));
  TimerId id = nextId_++;
  int64_t due = now_ + period;
  queue_.emplace(std::make_pair(due, id), Timer{id, due, repeat ? period : 0, std::move(life), std::move(fn)});
  dueOf_[id] = due;
  return id;
}

void Timers::cancel(TimerId id) {
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  // The queue's key needs the due time as well as the id, which is what the index is for. A
  // one-shot timer cancelled from its own callback is no longer in it, so nothing happens.
  queue_.erase({it->second, id});
  dueOf_.erase(it);
}

bool Timers::active(TimerId id) const { return dueOf_.count(id) != 0; }

size_t Timers::pending() const {
  size_t n = 0;
  for (auto& [k, t] : queue_)
    if (!t.life.expired()) ++n;
  return n;
}

std::optional<int64_t> Timers::nextDue() const {
  // The queue is in time order, so the first timer with a living owner is the soonest. Dead ones
  // stay queued until runDue reaches them.
  for (auto& [k, t] : queue_)
    if (!t.life.expired()) return k.first;
  return std::nullopt;
}

void Timers::runDue(int64_t now) {
  now_ = std::max(now_, now);
  while (!queue_.empty() && queue_.begin()->first.first <= now) {
    // Taken out of the queue before the callback runs, so the callback can add or cancel timers
    // freely.
    auto node = queue_.extract(queue_.begin());
    Timer& t = node.mapped();
    dueOf_.erase(t.id);
    auto alive = t.life.lock();
    if (!alive) continue;  // its owner is gone: drop it silently
    if (t.period > 0) {
      // Re-arm before running, so the callback can cancel it.
      Timer next = t;
      // Counted from the due time, not from now, so a late run causes no drift: a 10 ms interval
      // met at 35 ms runs three times, for 10, 20 and 30.
      next.due = t.due + t.period;
      dueOf_[next.id] = next.due;
      queue_.emplace(std::make_pair(next.due, next.id), std::move(next));
    }
    auto fn = t.fn;
    fn();
  }
}

double Tweens::ease(Easing e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Easing::Linear:
      return t;
    case Easing::BackInOut: {
      const double s = 1.70158 * 1.525;
      double u = t * 2;
      // Runs below 0 near the start and above 1 near the end: t 0.25 gives about -0.1. Both halves
      // meet at 0.5.
      if (u < 1) return 0.5 * (u * u * ((s + 1) * u - s));
      u -= 2;
      return 0.5 * (u * u * ((s + 1) * u + s) + 2);
    }
    case Easing::Default:
    default:
      return 1 - (1 - t) * (1 - t);  // quadratic ease-out
  }
}

// Properties change hands at once, even when the new tween has a delay. An older tween of the
// target with no property left is removed here without its onComplete being called.
void Tweens::to(DisplayObject* target, double seconds, TweenTo to, Easing easing, double delaySeconds,
                std::function<void()> onComplete) {
  if (!target || target->destroyed()) return;
  // A new tween of a property takes it over from the running one.
  for (auto& t : tweens_) {
    if (t->target != target) continue;
    if (to.x) t->to.x.reset();
    if (to.y) t->to.y.reset();
    if (to.scaleX) t->to.scaleX.reset();
    if (to.scaleY) t->to.scaleY.reset();
    if (to.alpha) t->to.alpha.reset();
  }
  std::erase_if(tweens_, [target](const std::shared_ptr<Tween>& t) {
    return t->target == target && !t->to.x && !t->to.y && !t->to.scaleX && !t->to.scaleY && !t->to.alpha;
  });
  auto t = std::make_shared<Tween>();
  t->life = target->life();
  t->target = target;
  t->start = now_ + static_cast<int64_t>(std::llround(delaySeconds * 1e6));
  // At time 0, a delay of 0.5 s and a length of 2 s give a start of 500000 and an end of 2500000
  // us.
  t->end = t->start + static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1e6));
  t->to = to;
  t->easing = easing;
  t->onComplete = std::move(onComplete);
  tweens_.push_back(std::move(t));
}

void Tweens::killTweensOf(const DisplayObject* target) {
  // The object stays where it is: no end values are set and no onComplete is called here.
  std::erase_if(tweens_, [target](const std::shared_ptr<Tween>& t) { return t->target == target; });
}

bool Tweens::isTweening(const DisplayObject* target) const {
  for (auto& t : tweens_)
    if (t->target == target) return true;
  return false;
}

std::optional<int64_t> Tweens::nextEnd() const {
  std::optional<int64_t> best;
  for (auto& t : tweens_)
    if (!t->life.expired() && (!best || t->end < *best)) best = t->end;
  return best;
}

void Tweens::update(int64_t now) {
  now_ = std::max(now_, now);
  // Callbacks may add or remove tweens, which would upset a walk over the list itself. The copy
  // shares the Tween objects, so a property taken over during the pass is no longer written by the
  // old one.
  std::vector<std::shared_ptr<Tween>> snapshot = tweens_;
  for (auto& t : snapshot) {
    auto alive = t->life.lock();
    if (!alive) {
      std::erase(tweens_, t);
      continue;
    }
    if (now_ < t->start) continue;
    DisplayObject* o = t->target;
    if (!t->begun) {
      // Start values are taken when the tween begins, after its delay.
      t->begun = true;
      t->from = {o->x(), o->y(), o->scaleX(), o->scaleY(), o->alpha()};
    }
    double span = double(t->end - t->start);
    // A zero length counts as finished, which avoids dividing by 0. Halfway through a Default
    // tween k is 0.75, so x going from 100 to 200 stands at 175.
    double k = ease(t->easing, span <= 0 ? 1.0 : double(now_ - t->start) / span);
    if (now_ >= t->end) k = 1;
    auto mix = [k](double a, double b) { return a + (b - a) * k; };
    if (t->to.x) o->setX(mix(*t->from.x, *t->to.x));
    if (t->to.y) o->setY(mix(*t->from.y, *t->to.y));
    if (t->to.scaleX) o->setScaleX(mix(*t->from.scaleX, *t->to.scaleX));
    if (t->to.scaleY) o->setScaleY(mix(*t->from.scaleY, *t->to.scaleY));
    if (t->to.alpha) o->setAlpha(mix(*t->from.alpha, *t->to.alpha));
    if (now_ >= t->end) {
      // Removed first, so the callback can start a new tween of the same object without finding
      // this one in the list.
      std::erase(tweens_, t);
      if (t->onComplete && !t->life.expired()) {
        auto keep = o->weak_from_this().lock();
        t->onComplete();
      }
    }
  }
}

}  // namespace lk
