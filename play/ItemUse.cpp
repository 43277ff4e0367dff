#include "play/ItemUse.h"

#include "state/House.h"
#include "state/MyVar.h"
#include "clip.h"
#include "play/PlayScreen.h"
#include "runtime.h"

namespace {

bool ready(const lk::Clip& target, const DropRule& rule) {
  return rule.readyLabel.empty() ? target.shownFrame() == 1 : target.shownLabel() == rule.readyLabel;
}

void playFrom(lk::Clip& target, const FramePlace& place) {
  if (place.label.empty())
    target.playFrom(place.frame);
  else
    target.playFrom(place.label);
}

// Once the last item of the set is in, the set's flag at once and the target's opening half a second
// later. The delay belongs to the target: leaving the view ends it, and the flag opens the next one.
void runCheck(const SetCheck& set, lk::Clip& target) {
  MyVar& record = myVar(target);
  for (const std::string& need : set.needs)
    if (!record.isSet(need)) return;
  record.raise(set.raises);
  lk::Runtime* rt = target.runtime();
  if (!rt) return;
  rt->timers().delay(&target, itemuse::kCheckDelayMs, [&target, &set] {
    if (set.plays)
      playFrom(target, set.at);
    else if (set.at.label.empty())
      target.showFrame(set.at.frame);
    else
      target.showFrame(set.at.label);
  });
}

}  // namespace

bool dropItem(PlayScreen& screen, lk::DisplayObject& icon) {
  const House& rows = house(screen);
  const DropRule* rule = rows.dropAt(screen.shownLabel());
  if (!rule) return false;
  const DropItem* item = nullptr;
  for (const DropItem& candidate : rule->items)
    if (candidate.icon == icon.name()) item = &candidate;
  auto* target = screen.childAs<lk::Clip>(rule->target);
  if (!item || !target || !ready(*target, *rule)) return false;
  lk::DisplayObject* area = rule->onHit ? target->child("hit") : target;
  if (!area || !icon.boundsOverlap(*area)) return false;

  screen.playSound(rule->sound);
  icon.setVisible(false);
  myVar(screen).raise(item->flag);
  screen.invSpliceFun(&icon);
  if (!item->slot.empty()) {
    if (auto* slot = target->childAs<lk::Clip>(item->slot)) slot->playFrom(2);
  } else {
    playFrom(*target, rule->play);
  }
  if (const SetCheck* set = rule->set.empty() ? nullptr : rows.set(rule->set)) runCheck(*set, *target);
  return true;
}
