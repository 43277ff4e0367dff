#include "play/ItemUse.h"

#include "state/MyVar.h"
#include "clip.h"
#include "play/PlayScreen.h"
#include "runtime.h"

namespace {

constexpr std::array<const char*, 5> kPapers{"paper1_hit", "paper2_hit", "paper3_hit", "paper4_hit",
                                             "paper5_hit"};
constexpr std::array<const char*, 5> kLeaves{"leaf1_hit", "leaf2_hit", "leaf3_hit", "leaf4_hit", "leaf5_hit"};

const std::array<CheckRule, 5> kChecks{{
    {"checkfun1", kPapers, "paper_hit", CheckAction::PlayFromA2},
    {"checkfun2", kLeaves, "leaf_hit", CheckAction::ShowFrame2},
    {"checkfun3", {"icon4_hit", "icon5_hit", "icon3_hit"}, "icon_hit", CheckAction::ShowFrame2},
    {"checkfun4", {"star_hit", "heart_hit", "diomand_hit"}, "symbol_hit", CheckAction::PlayFromFrame2},
    {"checkfun5", {"icon1_hit", "icon2_hit", "icon6_hit", "icon7_hit"}, "symbolicon_hit",
     CheckAction::PlayFromFrame2},
}};

constexpr TargetNeeds kFirst = TargetNeeds::FirstFrame;

const std::array<DropRule, 10> kRules{{
    {"f13", "door", kFirst, true, "fix", {},
     {{{"Paper1", "paper1_hit", "d1"}, {"Paper2", "paper2_hit", "d2"}, {"Paper3", "paper3_hit", "d3"},
       {"Paper4", "paper4_hit", "d4"}, {"Paper5", "paper5_hit", "d5"}}},
     &kChecks[0]},
    {"f15", "door", kFirst, true, "fix", "a6", {{{"Key1", "key1_hit", {}}}}, nullptr},
    {"f17", "door", kFirst, true, "fix", "a2", {{{"Stick", "stick_hit", {}}}}, nullptr},
    {"f21", "toy", kFirst, false, "pop", "a2", {{{"Pin", "pin_hit", {}}}}, nullptr},
    {"f24", "door", kFirst, true, "fix", {},
     {{{"Leaf1", "leaf1_hit", "d1"}, {"Leaf2", "leaf2_hit", "d2"}, {"Leaf3", "leaf3_hit", "d3"},
       {"Leaf4", "leaf4_hit", "d4"}, {"Leaf5", "leaf5_hit", "d5"}}},
     &kChecks[1]},
    // The icon panel's sockets are not in item order: icon 5 takes the second, icon 4 the third.
    {"f31", "door", kFirst, false, "fix", {},
     {{{"Icon3", "icon3_hit", "d1"}, {"Icon4", "icon4_hit", "d3"}, {"Icon5", "icon5_hit", "d2"}}},
     &kChecks[2]},
    {"f39", "door", TargetNeeds::LabelA2, true, "fix", "a5", {{{"Knife", "knife_hit", {}}}}, nullptr},
    {"f41", "door", kFirst, false, "fix", {},
     {{{"Heart", "heart_hit", "d1"}, {"Diomand", "diomand_hit", "d2"}, {"Star", "star_hit", "d3"}}},
     &kChecks[3]},
    {"f42", "door", kFirst, false, "fix", {},
     {{{"Icon1", "icon1_hit", "d1"}, {"Icon2", "icon2_hit", "d2"}, {"Icon6", "icon6_hit", "d3"},
       {"Icon7", "icon7_hit", "d4"}}},
     &kChecks[4]},
    {"f43", "door", kFirst, true, "fix", "a2", {{{"Mainkey", "mainkey_hit", {}}}}, nullptr},
}};

bool inState(const lk::Clip& target, TargetNeeds needs) {
  return needs == TargetNeeds::FirstFrame ? target.shownFrame() == 1 : target.shownLabel() == "a2";
}

// Once the last item of the set is in, the set's flag at once and the target's opening half a second
// later. The delay belongs to the target: leaving the view ends it, and the flag opens the next one.
void runCheck(const CheckRule& check, lk::Clip& target) {
  MyVar& record = myVar(target);
  for (const char* need : check.needs)
    if (need && !record.isSet(need)) return;
  if (bool* f = record.flag(check.sets)) *f = true;
  lk::Runtime* rt = target.runtime();
  if (!rt) return;
  rt->timers().delay(&target, itemuse::kCheckDelayMs, [&target, action = check.action] {
    switch (action) {
      case CheckAction::PlayFromA2:
        target.playFrom("a2");
        break;
      case CheckAction::ShowFrame2:
        target.showFrame(2);
        break;
      case CheckAction::PlayFromFrame2:
        target.playFrom(2);
        break;
    }
  });
}

}  // namespace

std::span<const DropRule> dropRules() {
  return kRules;
}

std::span<const CheckRule> checkRules() {
  return kChecks;
}

bool dropItem(PlayScreen& screen, lk::DisplayObject& icon) {
  const std::string view = screen.shownLabel();
  for (const DropRule& rule : kRules) {
    if (rule.view != view) continue;
    const DropItem* item = nullptr;
    for (const DropItem& candidate : rule.items)
      if (!candidate.icon.empty() && candidate.icon == icon.name()) item = &candidate;
    auto* target = screen.childAs<lk::Clip>(rule.target);
    if (!item || !target || !inState(*target, rule.needs)) return false;
    lk::DisplayObject* area = rule.onHit ? target->child("hit") : target;
    if (!area || !icon.boundsOverlap(*area)) return false;

    screen.playSound(rule.sound);
    icon.setVisible(false);
    if (bool* f = myVar(screen).flag(item->flag)) *f = true;
    screen.invSpliceFun(&icon);
    if (!item->slot.empty()) {
      if (auto* slot = target->childAs<lk::Clip>(item->slot)) slot->playFrom(2);
    } else {
      target->playFrom(rule.playFrom);
    }
    if (rule.check) runCheck(*rule.check, *target);
    return true;
  }
  return false;
}
