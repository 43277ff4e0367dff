#include "events.h"

#include "display_object.h"

namespace lk {

bool ownerAlive(const std::weak_ptr<const void>& life) { return !life.expired(); }

void Notifier::add(EventType type, std::weak_ptr<const void> life, std::weak_ptr<const void> hold,
                          HandlerKey key, std::function<void(Event&)> fn) {
  if (has(type, key)) return;
  listeners_.push_back(
      std::make_shared<Listener>(Listener{type, std::move(life), std::move(hold), key, std::move(fn)}));
}

void Notifier::remove(EventType type, const HandlerKey& key) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if ((*it)->active && (*it)->type == type && (*it)->key == key) {
      (*it)->active = false;  // a dispatch in progress may still hold it
      listeners_.erase(it);
      return;
    }
  }
}

bool Notifier::has(EventType type, const HandlerKey& key) const {
  for (auto& l : listeners_)
    if (l->active && l->type == type && l->key == key && ownerAlive(l->life)) return true;
  return false;
}

bool Notifier::hasAny(EventType type) const {
  for (auto& l : listeners_)
    if (l->active && l->type == type && ownerAlive(l->life)) return true;
  return false;
}

void Notifier::dispatch(Event& e) {
  // Drop listeners whose owners are gone, then run a snapshot: handlers may (un)subscribe freely.
  std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) { return !ownerAlive(l->life); });
  std::vector<std::shared_ptr<Listener>> snapshot;
  for (auto& l : listeners_)
    if (l->type == e.type) snapshot.push_back(l);
  for (auto& l : snapshot) {
    if (!l->active) continue;
    auto alive = l->life.lock();
    if (!alive) continue;
    auto keep = l->hold.lock();  // the owner stays in memory while its handler runs
    l->fn(e);
  }
}

}  // namespace lk
