// The readers of items.house and drops.house.
#include <algorithm>

#include "state/House.h"
#include "state/HouseRows.h"

namespace houserows {

namespace {

bool isWholeNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A row's place in its file, for a fault found at another row.
lk::TextRecord rowAt(const std::string& file, int line, const std::string& statement) {
  lk::TextRecord r;
  r.file = file;
  r.line = line;
  r.words = {statement};
  return r;
}

// A frame number or a label, checked once the target that plays it is known.
FramePlace placeText(const lk::TextRecord& r, const std::string& key, const std::string& text) {
  // Digits become a frame, other text a label: "12" gives frame 12 with an empty label, "open"
  // gives the label with frame 0. "0" counts as digits and so fails in positiveNumber, which keeps
  // frame 0 free to mean that no frame was given.
  FramePlace place;
  if (isWholeNumber(text))
    place.frame = positiveNumber(r, key, text);
  else
    place.label = text;
  return place;
}

// The last frame is allowed: in a clip of 10 frames play=10 passes and play=11 fails. `r` is the
// row to blame, which for a set is not the drop being read.
void checkPlace(const lk::TextRecord& r, const Checker& check, const lk::ClipDefinition& def, const std::string& key,
                const FramePlace& place) {
  if (!place.label.empty())
    check.label(r, def, place.label);
  else if (place.frame > def.frameCount)
    r.fail(key + "=" + std::to_string(place.frame) + ": clip '" + def.name + "' has " +
           std::to_string(def.frameCount) + " frames");
}

// Fails at the first indented line rather than at the row above it. The message reads r.words[0],
// so callers first check that the row has words.
void noChildren(const lk::TextRecord& r) {
  if (!r.children.empty()) r.children.front().fail("'" + r.words[0] + "' has no indented lines");
}

void readIcon(const lk::TextRecord& r, const Checker& check, House& house) {
  // Not used again: building it with no known keys is what refuses a key=value word on an icon
  // row.
  Keys keys(r, {});
  if (r.words.size() != 2) r.fail("icon takes one name: icon NAME");
  check.icon(r, r.words[1]);
  if (house.hasIcon(r.words[1])) r.fail("icon '" + r.words[1] + "' has a row already");
  house.icons.push_back(r.words[1]);
}

// Some clip holds the item's picture: a child clip named by its key (a picture alone takes no taps).
void itemLiesSomewhere(const lk::TextRecord& r, const Checker& check, const ItemRow& item) {
  bool held = false;
  for (const lk::ClipDefinition* def : check.assets.definitions()) {
    for (const lk::ChildSpec& c : def->children) {
      held = held || (c.name == item.key && c.kind == lk::ChildKind::Clip);
    }
  }
  if (!held) r.fail("item '" + item.key + "' lies nowhere: no clip has a child clip named " + item.key);
}

// Works on a local row and adds it to the house last, so a failed check leaves house.items as it
// was. `item Lamp icon=Lamp1 grow=1.5` gives the key Lamp, the flag Lamp_Taken and the scale 1.5;
// the icon must have its row further up.
void readItem(const lk::TextRecord& r, const Checker& check, House& house) {
  Keys keys(r, {"icon", "grow", "y", "frame"});
  if (r.words.size() != 2) r.fail("item takes one key: item KEY icon=ICON grow=SCALE");
  ItemRow item;
  item.key = r.words[1];
  item.taken = item.key + "_Taken";
  item.icon = keys.need("icon");
  item.growScale = positiveReal(r, "grow", keys.need("grow"));
  // An absent y= leaves targetY unset, which differs from y=0: unset keeps the picture's own y.
  if (const std::string y = keys.get("y"); !y.empty()) item.targetY = real(r, "y", y);
  if (const std::string frame = keys.get("frame"); !frame.empty())
    item.pictureFrameBeforeGrow = positiveNumber(r, "frame", frame);
  item.file = r.file;
  item.line = r.line;
  itemLiesSomewhere(r, check, item);
  check.flag(r, item.taken);
  if (!house.hasIcon(item.icon)) r.fail("icon=" + item.icon + " has no icon row above");
  if (house.item(item.key)) r.fail("item '" + item.key + "' has a row already");
  for (const ItemRow& other : house.items)
    if (other.icon == item.icon) r.fail("icon " + item.icon + " is item '" + other.key + "''s already");
  house.items.push_back(std::move(item));
}

// An absent after= arrives as the empty word and means no rule. Nothing is returned after the last
// line, which relies on fail not returning.
ItemCloseUp::After afterRule(const lk::TextRecord& r, const std::string& word) {
  if (word.empty()) return ItemCloseUp::After::Nothing;
  if (word == "marks") return ItemCloseUp::After::Marks;
  if (word == "swap") return ItemCloseUp::After::Swap;
  r.fail("after=" + word + " is not one of marks, swap");
}

// The optional keys depend on each other: once= needs usedUp=, after=swap needs also=, when=,
// addedOnce= and removedOnce=, and the last three are refused without it. The row joins the house
// once it has passed.
void readCloseUp(const lk::TextRecord& r, const Checker& check, House& house) {
  Keys keys(r, {"icon", "also", "usedUp", "once", "after", "when", "addedOnce", "removedOnce"});
  if (r.words.size() != 2) r.fail("closeup takes one view: closeup VIEW icon=ICON");
  ItemCloseUp c;
  c.view = r.words[1];
  c.icon = keys.need("icon");
  c.alsoOpenedBy = keys.get("also");
  c.usedUp = keys.get("usedUp");
  c.onceFlag = keys.get("once");
  c.afterShown = afterRule(r, keys.get("after"));
  c.file = r.file;
  c.line = r.line;
  check.view(r, c.view);
  if (house.closeUpAt(c.view)) r.fail("view '" + c.view + "' has a closeup row already");
  for (const std::string& icon : {c.icon, c.alsoOpenedBy}) {
    if (icon.empty()) continue;
    if (!house.hasIcon(icon)) r.fail("icon " + icon + " has no icon row above");
    if (const ItemCloseUp* other = house.closeUpOpenedBy(icon))
      r.fail("icon " + icon + " opens the close-up '" + other->view + "' already");
  }
  if (!c.usedUp.empty()) check.flag(r, c.usedUp);
  if (!c.onceFlag.empty()) {
    if (c.usedUp.empty()) r.fail("once= says when a used-up icon leaves; it needs usedUp=");
    check.flag(r, c.onceFlag);
  }
  if (c.afterShown == ItemCloseUp::After::Swap) {
    if (c.alsoOpenedBy.empty()) r.fail("after=swap gives the icon's place to the also= icon; it needs also=");
    c.swapWhen = keys.need("when");
    c.addedOnce = keys.need("addedOnce");
    c.removedOnce = keys.need("removedOnce");
    for (const std::string& flag : {c.swapWhen, c.addedOnce, c.removedOnce}) check.flag(r, flag);
  } else if (r.key("when") || r.key("addedOnce") || r.key("removedOnce")) {
    r.fail("when=, addedOnce= and removedOnce= belong to after=swap");
  }
  house.closeUps.push_back(std::move(c));
}

// Depends on how far readDrop has got with `rule`: play= must be in it already, and `items` holds
// the lines above this one for the duplicate check. The same icon may still have a line under
// another drop.
DropItem readDropItem(const lk::TextRecord& r, const Checker& check, const House& house,
                      const lk::ClipDefinition& target, const DropRule& rule) {
  if (r.words.empty() || r.words[0] != "item") r.fail("the lines under a drop are 'item ICON flag=FLAG' lines");
  noChildren(r);
  Keys keys(r, {"flag", "slot"});
  if (r.words.size() != 2) r.fail("item takes one icon: item ICON flag=FLAG [slot=CHILD]");
  DropItem item{r.words[1], keys.need("flag"), keys.get("slot")};
  if (!house.hasIcon(item.icon)) r.fail("the inventory bar has no icon row '" + item.icon + "'");
  // Such an icon is there to be pressed, not dragged. The check needs the closeup rows of
  // items.house to be in the house already.
  if (const ItemCloseUp* c = house.closeUpOpenedBy(item.icon))
    r.fail("icon " + item.icon + " opens the close-up '" + c->view + "' and is never dragged");
  for (const DropItem& other : rule.items)
    if (other.icon == item.icon) r.fail("icon " + item.icon + " has a line in this drop already");
  check.flag(r, item.flag);
  // With slot= the target must have that child; without it the drop's play= has to exist. An empty
  // label together with frame 0 is how a missing play= looks, so `item Key1 flag=key1_hit` fails
  // under a drop without play=.
  if (!item.slot.empty())
    check.child(r, target, item.slot);
  else if (rule.play.label.empty() && rule.play.frame == 0)
    r.fail("an item without slot= plays the target from the drop's play=, which it lacks");
  return item;
}

// The order matters: the target's clip comes first because ready=, area=hit, play= and the slots
// are checked against it, and the item lines come last because they look at play=. The caller adds
// the finished rule, so the searches through house.drops meet earlier drops and not this one.
DropRule readDrop(const lk::TextRecord& r, const Checker& check, const House& house) {
  Keys keys(r, {"target", "ready", "area", "sound", "play", "set"});
  if (r.words.size() != 2) r.fail("drop takes one view: drop VIEW target=CHILD ...");
  DropRule rule;
  rule.view = r.words[1];
  rule.target = keys.need("target");
  rule.file = r.file;
  rule.line = r.line;
  const lk::ClipDefinition& target = check.viewChild(r, rule.view, rule.target);
  const std::string ready = keys.need("ready");
  if (ready != "first") {
    check.label(r, target, ready);
    rule.readyLabel = ready;
  }
  const std::string area = keys.need("area");
  if (area != "hit" && area != "target") r.fail("area=" + area + " is not one of hit, target");
  rule.onHit = area == "hit";
  if (rule.onHit) check.child(r, target, "hit");
  rule.sound = keys.need("sound");
  check.sound(r, rule.sound);
  if (const std::string play = keys.get("play"); !play.empty()) {
    rule.play = placeText(r, "play", play);
    checkPlace(r, check, target, "play", rule.play);
  }
  rule.set = keys.get("set");
  if (!rule.set.empty()) {
    const SetCheck* set = house.set(rule.set);
    if (!set) r.fail("set=" + rule.set + " has no set row above this drop");
    for (const DropRule& other : house.drops)
      if (other.set == rule.set) r.fail("set '" + rule.set + "' is the set of the drop in '" + other.view + "' already");
    // readSet could not check this place, since a set row names no target; the clip is known from
    // the drop. The fault is reported at the set's row, where the place is written.
    checkPlace(rowAt(set->file, set->line, "set"), check, target, set->plays ? "play" : "show", set->at);
  }
  if (house.dropAt(rule.view)) r.fail("view '" + rule.view + "' has a drop row already");
  if (r.children.empty()) r.fail("a drop takes at least one indented 'item ICON flag=FLAG' line");
  for (const lk::TextRecord& line : r.children) rule.items.push_back(readDropItem(line, check, house, target, rule));
  return rule;
}

SetCheck readSet(const lk::TextRecord& r, const Checker& check, const House& house) {
  noChildren(r);
  Keys keys(r, {"needs", "raises", "play", "show"});
  if (r.words.size() != 2) r.fail("set takes one name: set NAME needs=FLAG,... raises=FLAG play=|show=");
  SetCheck set;
  set.name = r.words[1];
  set.file = r.file;
  set.line = r.line;
  set.needs = commaList(keys.need("needs"));
  for (const std::string& flag : set.needs) check.flag(r, flag);
  set.raises = keys.need("raises");
  check.flag(r, set.raises);
  const bool play = r.key("play") != nullptr, show = r.key("show") != nullptr;
  // Equal means that both keys or neither were given, and both cases fail. Past this line exactly
  // one is present, so the pointer read for `at` is not null.
  if (play == show) r.fail("a set says what its target does once complete: play=PLACE or show=PLACE");
  set.plays = play;
  set.at = placeText(r, play ? "play" : "show", *r.key(play ? "play" : "show"));
  if (house.set(set.name)) r.fail("set '" + set.name + "' has a row already");
  return set;
}

}  // namespace

void readItems(const HouseText& items, const Checker& check, House& house) {
  for (const lk::TextRecord& r : lk::parseRecords(items.text, items.file)) {
    if (r.words.empty()) r.fail("a row starts with icon, item or closeup");
    noChildren(r);
    if (r.words[0] == "icon")
      readIcon(r, check, house);
    else if (r.words[0] == "item")
      readItem(r, check, house);
    else if (r.words[0] == "closeup")
      readCloseUp(r, check, house);
    else
      r.fail("unknown statement '" + r.words[0] + "' (icon, item or closeup)");
  }
}

// Runs after readItems, whose icons and close-ups it consults. The checks after the row loop wait
// for the whole file: a set may be taken up by a drop further down, and a close-up with
// after=marks needs the drop of its view.
void readDrops(const HouseText& drops, const Checker& check, House& house) {
  for (const lk::TextRecord& r : lk::parseRecords(drops.text, drops.file)) {
    if (r.words.empty()) r.fail("a row starts with drop or set");
    if (r.words[0] == "drop")
      house.drops.push_back(readDrop(r, check, house));
    else if (r.words[0] == "set")
      house.sets.push_back(readSet(r, check, house));
    else
      r.fail("unknown statement '" + r.words[0] + "' (drop or set)");
  }
  for (const SetCheck& set : house.sets) {
    bool used = false;
    for (const DropRule& rule : house.drops) used = used || rule.set == set.name;
    if (!used) rowAt(set.file, set.line, "set").fail("set '" + set.name + "' is named by no drop's set=");
  }
  for (const ItemCloseUp& c : house.closeUps) {
    if (c.afterShown != ItemCloseUp::After::Marks) continue;
    const lk::TextRecord at = rowAt(c.file, c.line, "closeup");
    const DropRule* drop = house.dropAt(c.view);
    if (!drop) at.fail("after=marks shows the drop of view '" + c.view + "', which has no drop row in " + drops.file);
    const lk::ClipDefinition& icon = check.barIcon(at, c.icon);
    // The icon mirrors the drop, so a slot must exist in two clips: slot=paper1 needs a child
    // paper1 in the target and in the icon. Lines without a slot are passed over.
    for (const DropItem& item : drop->items)
      if (!item.slot.empty()) check.child(at, icon, item.slot);
    // Frame 2 stands for a complete set, so a one-frame icon fails when the drop has a set and
    // passes when it has none.
    if (!drop->set.empty() && icon.frameCount < 2)
      at.fail("after=marks: icon " + c.icon + " has no frame 2 to show the drop's set complete");
  }
}

}  // namespace houserows

// Holds two files to each other in both directions: a closeup row needs a view of kind item, and
// such a view needs a closeup row. readCloseUp checks just the label on the play screen, so this
// has to run once views.house and items.house are both read.
void House::everyItemCloseUpHasARow() const {
  for (const ItemCloseUp& c : closeUps) {
    const ViewRow* v = view(c.view);
    if (!v || v->kind != ViewKind::ItemCloseUp)
      houserows::rowAt(c.file, c.line, "closeup").fail("view '" + c.view + "' is not of kind=item in views.house");
  }
  for (const ViewRow& v : views)
    if (v.kind == ViewKind::ItemCloseUp && !closeUpAt(v.label))
      houserows::rowAt(v.file, v.line, "view").fail("view '" + v.label + "' of kind=item has no closeup row in items.house");
}
