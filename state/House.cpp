/*
 * Turns the text of the house files into checked rows and answers lookups on them. `fromFiles`
 * parses items, drops, doors and locks in that order, because later rows refer to earlier ones,
 * and `load` adds the views and then tests that nothing lacks a row. A door or lock reader builds
 * one row and throws at its first fault; the row joins its table once its name is known to be new.
 * Lookups return pointers into the tables, so a table must not grow while one is held. `house`
 * loads on first use and keeps the result in the runtime.
 */
#include "state/House.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "asset_library.h"
#include "runtime.h"
#include "state/MyVar.h"
#include "state/HouseRows.h"
#include "text_records.h"

namespace {

using namespace houserows;

// The limit given for each house file: 1 << 20 is 1,048,576 bytes.
constexpr std::size_t kMaxHouseFileBytes = 1u << 20;

// With `copy` true the word "control" falls through to the fault, whose list of choices then
// leaves it out as well. Nothing is returned after fail(), so this function relies on it throwing.
DoorStart startRule(const lk::TextRecord& r, const std::string& word, bool copy) {
  if (word == "holder") return DoorStart::Holder;
  if (word == "control" && !copy) return DoorStart::OpenControl;
  if (word == "restore") return DoorStart::Restore;
  if (word == "guarded") return DoorStart::Guarded;
  r.fail("start=" + word + " is not one of holder," + std::string(copy ? "" : " control,") + " restore, guarded");
}


DoorRow readDoor(const lk::TextRecord& r, const Checker& check) {
  Keys keys(r, {"number", "item", "start", "flag", "trigger", "guard", "key", "unlock", "inside", "view",
                "timeline"});
  if (r.words.size() != 2) r.fail("door takes one clip name: door CLIP key=value...");
  DoorRow d;
  d.definition = r.words[1];
  d.file = r.file;
  d.line = r.line;
  // Without timeline= the clip plays its own labels. The label checks below use this name, not the
  // definition, so a row may run a door whose definition is no clip of its own.
  d.timeline = keys.get("timeline", d.definition);
  d.number = positiveNumber(r, "number", keys.need("number"));
  d.item = keys.need("item");
  d.start = startRule(r, keys.need("start"), false);
  // These are optional when read. The start rule below decides which of them are required, by
  // asking for them again with need().
  d.flag = keys.get("flag");
  d.trigger = keys.get("trigger");
  d.guard = keys.get("guard");
  d.keyTurn = keys.get("key");
  d.unlockBefore = keys.get("unlock", "a3");
  d.inside = keys.get("inside");
  d.view = keys.need("view");

  // The number and the item become flag names: number=3 with item=leaf2 needs door3_close,
  // door3_again and leaf2_Taken in the record. door3_open is asked for only with start=control,
  // the one rule that has an open control.
  const std::string n = "door" + std::to_string(d.number);
  check.flag(r, n + "_close");
  check.flag(r, n + "_again");
  if (d.start == DoorStart::OpenControl) check.flag(r, n + "_open");
  check.flag(r, d.item + "_Taken");
  if (d.start == DoorStart::Restore) check.flag(r, keys.need("flag"));
  if (d.start == DoorStart::Guarded) {
    check.flag(r, keys.need("trigger"));
    check.flag(r, keys.need("guard"));
  }
  const lk::ClipDefinition& timeline = check.clip(r, d.timeline);
  for (const char* label : {"a2", "a3", "a4", "a5"}) check.label(r, timeline, label);
  // The two labels must be neighbours: with "a3" on frame 20, "a4" has to be on frame 21. Both are
  // known to exist by now, so the comparison is between real frames.
  if (timeline.frameOf("a4") != timeline.frameOf("a3") + 1)
    r.fail("clip '" + timeline.name + "': the closing 'a4' must follow the open still 'a3'");
  if (!d.keyTurn.empty()) check.label(r, timeline, d.keyTurn);
  // Repeats a check already made when the default "a3" stands, but matters when the row names
  // another label with unlock=.
  check.label(r, timeline, d.unlockBefore);
  check.child(r, timeline, d.item);
  if (!d.inside.empty()) check.clip(r, d.inside);
  check.view(r, d.view);
  return d;
}

// Reads against the doors gathered so far, so a copy has to stand below its door in the file.
DoorCopyRow readCopy(const lk::TextRecord& r, const Checker& check, const House& house) {
  Keys keys(r, {"door", "start", "flag", "hidesDials"});
  if (r.words.size() != 2) r.fail("copy takes one clip name: copy CLIP door=CLIP key=value...");
  DoorCopyRow c;
  c.definition = r.words[1];
  c.file = r.file;
  c.line = r.line;
  c.door = keys.need("door");
  // Points into house.doors. It stays valid here because no door is added while a copy is being
  // read.
  const DoorRow* door = house.door(c.door);
  if (!door) r.fail("no door row '" + c.door + "' above this copy");
  c.start = startRule(r, keys.need("start"), true);
  if (c.start == DoorStart::Restore) {
    c.flag = keys.need("flag");
    check.flag(r, c.flag);
  }
  // A copy row has no guard field of its own; the flag has to come from the door's row, which
  // holds a checked guard only when it is guarded too.
  if (c.start == DoorStart::Guarded && door->start != DoorStart::Guarded)
    r.fail("copy start=guarded shares its door's guard, but door '" + c.door + "' has none");
  c.hidesDials = keys.get("hidesDials");  // held to a view lock once the locks are read
  const lk::ClipDefinition& timeline = check.clip(r, c.definition);
  // Unlike a door, a copy needs no "a4", and its labels are looked up in its own clip, not in the
  // door's timeline.
  for (const char* label : {"a2", "a3", "a5"}) check.label(r, timeline, label);
  return c;
}


// A dial's stops are "a2", "a3"...; "a1" is its rest and "b<k>" its turns, where no combination is checked.
bool isStopLabel(const std::string& label) {
  // Refuses a leading zero, so "a2" and "a12" are stops while "a", "a02" and "b2" are not.
  if (label.size() < 2 || label[0] != 'a' || label[1] == '0') return false;
  for (std::size_t i = 1; i < label.size(); ++i)
    if (label[i] < '0' || label[i] > '9') return false;
  // "a1" has passed the digit test by now and is turned away here as the rest position.
  return label != "a1";
}

// Handles both kinds of lock. then= makes it a view lock, whose name is a label of the play
// screen; without it the name must be a clip of class DialLock. The two differ in where the dials
// are looked for, after which the same checks serve both.
DialLockRow readLock(const lk::TextRecord& r, const Checker& check) {
  Keys keys(r, {"code", "clue", "solved", "door", "guard", "usesUp", "then"});
  if (r.words.size() != 2) r.fail("lock takes one clip or view name: lock CLIP key=value...");
  DialLockRow l;
  l.definition = r.words[1];
  l.file = r.file;
  l.line = r.line;
  l.code = commaList(keys.get("code"));
  l.clues = commaList(keys.need("clue"));
  l.solved = keys.need("solved");
  l.door = keys.get("door");
  l.guard = keys.get("guard");
  l.usesUp = keys.get("usesUp");
  l.then = keys.get("then");
  for (const std::string& clue : l.clues) check.flag(r, clue);
  check.flag(r, l.solved);
  if (!l.guard.empty()) check.flag(r, l.guard);
  if (!l.usesUp.empty()) check.icon(r, l.usesUp);

  // Where the dials stand: on frame 1 of the lock's clip, or on the play screen in the lock's view.
  const lk::ClipDefinition* holder = nullptr;
  // A clip lock has its dials on frame 1; a view lock replaces this with the frame its view's
  // label stands on.
  int dialFrame = 1;
  if (!l.then.empty()) {
    // A clip lock may leave code= out, and the dial loop below then has nothing to check.
    // opensWith answers false for an empty code, so a view lock without one could never be solved
    // by its dials.
    if (l.code.empty()) r.fail("a view lock (then=) needs code=");
    if (!l.door.empty()) r.fail("a view lock leads to a view; it has no door=");
    check.view(r, l.definition);
    check.view(r, l.then);
    holder = playScreenClip(check.assets);
    dialFrame = holder->frameOf(l.definition);
  } else {
    holder = &check.clip(r, l.definition);
    if (holder->className != "DialLock") r.fail("clip '" + l.definition + "' is not of class DialLock");
  }
  // Code label i belongs to dial i + 1: with code=a3,a5 the clip of d1 needs a label "a3" and the
  // clip of d2 a label "a5". The labels are sought in the dial's own clip, found through the
  // child's source, not in the holder.
  for (std::size_t i = 0; i < l.code.size(); ++i) {
    const std::string name = DialLockRow::dialName(i);
    const lk::ChildSpec* dial = childOn(*holder, name, dialFrame);
    if (!dial) r.fail("clip '" + holder->name + "' has no dial '" + name + "' on frame " + std::to_string(dialFrame));
    check.label(r, check.clip(r, dial->source), l.code[i]);
    if (!isStopLabel(l.code[i]))
      r.fail("code label '" + l.code[i] + "' is not a stop 'a2' or beyond: a dial is checked only when it stops there");
  }
  // The door is a child's instance name, not a door row, so it is checked on the holder's frame 2
  // and not in the doors table. The frame count comes first, so that a clip with one frame gets
  // the clearer fault.
  if (!l.door.empty()) {
    if (holder->frameCount < 2) r.fail("clip '" + holder->name + "' has no solved frame 2");
    if (!childOn(*holder, l.door, 2)) r.fail("clip '" + holder->name + "' has no door '" + l.door + "' on frame 2");
  }
  return l;
}

// The copy must show the same dials and door as its lock, under the same names, so the lock's row
// has to be read first. A lock with no code asks for no dials.
DialLockCopyRow readLockCopy(const lk::TextRecord& r, const Checker& check, const House& house) {
  Keys keys(r, {"lock"});
  if (r.words.size() != 2) r.fail("lockcopy takes one clip name: lockcopy CLIP lock=CLIP");
  DialLockCopyRow c{r.words[1], keys.need("lock")};
  const DialLockRow* lock = house.lock(c.lock);
  if (!lock) r.fail("no lock row '" + c.lock + "' above this copy");
  const lk::ClipDefinition& def = check.clip(r, c.definition);
  if (def.className != "DialLockMirror") r.fail("clip '" + c.definition + "' is not of class DialLockMirror");
  for (std::size_t i = 0; i < lock->code.size(); ++i)
    if (!childOn(def, DialLockRow::dialName(i), 1))
      r.fail("clip '" + c.definition + "' has no dial '" + DialLockRow::dialName(i) + "' on frame 1");
  if (!lock->door.empty() && !childOn(def, lock->door, 2))
    r.fail("clip '" + c.definition + "' has no door '" + lock->door + "' on frame 2");
  return c;
}

// How many children named PREFIX1, PREFIX2... stand on frame 1 in a row.
int countedChildren(const lk::ClipDefinition& def, const std::string& prefix) {
  // The count ends at the first gap: with txt1, txt2 and txt4 on the frame the result is 2.
  int n = 0;
  while (childOn(def, prefix + std::to_string(n + 1), 1)) ++n;
  return n;
}

const lk::ClipDefinition& clipOfClass(const lk::TextRecord& r, const Checker& check, const std::string& name,
                                      const std::string& className) {
  const lk::ClipDefinition& def = check.clip(r, name);
  if (def.className != className) r.fail("clip '" + name + "' is not of class " + className);
  return def;
}

WordLockRow readWordLock(const lk::TextRecord& r, const Checker& check) {
  Keys keys(r, {"word", "clue", "solved"});
  if (r.words.size() != 2) r.fail("word takes one clip name: word CLIP word=LETTERS clue=FLAG solved=FLAG");
  WordLockRow w{r.words[1], keys.need("word"), keys.need("clue"), keys.need("solved")};
  // Small letters, digits and accented letters are refused, so the word can be compared with
  // capitals alone.
  for (char c : w.word)
    if (c < 'A' || c > 'Z') r.fail("word=" + w.word + " is not letters A to Z");
  check.flag(r, w.clue);
  check.flag(r, w.solved);
  const lk::ClipDefinition& def = clipOfClass(r, check, w.definition, "LetterLockDoor");
  // The match must be exact: a word of five letters fails with four boxes and also with six.
  const int boxes = countedChildren(def, "txt");
  if (boxes != static_cast<int>(w.word.size()))
    r.fail("clip '" + def.name + "' has " + std::to_string(boxes) + " letter boxes on frame 1, the word " +
           std::to_string(w.word.size()) + " letters");
  return w;
}

ButtonPanelRow readPanel(const lk::TextRecord& r, const Checker& check) {
  Keys keys(r, {"right", "solved", "then"});
  if (r.words.size() != 2) r.fail("panel takes one clip name: panel CLIP right=BUTTON solved=FLAG then=VIEW");
  ButtonPanelRow p;
  p.definition = r.words[1];
  p.solved = keys.need("solved");
  p.then = keys.need("then");
  check.flag(r, p.solved);
  check.view(r, p.then);
  const lk::ClipDefinition& def = clipOfClass(r, check, p.definition, "ButtonPanel");
  p.buttons = countedChildren(def, "d");
  const std::string right = keys.need("right");
  // Compares whole names, so right=d3 on a panel of four gives 3, while "d03" or "d5" leaves
  // `right` at 0. Buttons count from 1, which lets 0 mean not found; a panel with no buttons ends
  // there too.
  for (int n = 1; n <= p.buttons; ++n)
    if (right == "d" + std::to_string(n)) p.right = n;
  if (!p.right) r.fail("clip '" + def.name + "' has no button '" + right + "' among d1 to d" + std::to_string(p.buttons));
  return p;
}

ButtonPanelCopyRow readPanelCopy(const lk::TextRecord& r, const Checker& check, const House& house) {
  Keys keys(r, {"panel"});
  if (r.words.size() != 2) r.fail("panelcopy takes one clip name: panelcopy CLIP panel=CLIP");
  ButtonPanelCopyRow c{r.words[1], keys.need("panel")};
  if (!house.panel(c.panel)) r.fail("no panel row '" + c.panel + "' above this copy");
  const lk::ClipDefinition& def = clipOfClass(r, check, c.definition, "ButtonPanelMirror");
  if (def.frameCount < 2) r.fail("clip '" + def.name + "' has no open frame 2");
  return c;
}

// Every clip of a class that runs by a row has one; a clip without would do nothing, or swing for ever.
void everyClipHasARow(const House& house, const lk::AssetLibrary& assets, const std::string& dir) {
  for (const lk::ClipDefinition* each : assets.definitions()) {
    const lk::ClipDefinition& def = *each;
    const std::string& name = def.name;
    const std::string& c = def.className;
    // Each pair reads "not this class, or has its row", so a clip of a class not named here
    // passes. A panel copy is looked up through to its panel, and so needs both rows.
    bool ok = (c != "Door" || house.door(name)) && (c != "DoorMirror" || house.doorCopy(name)) &&
              (c != "DialLock" || house.lock(name)) && (c != "DialLockMirror" || house.lockCopy(name)) &&
              (c != "LetterLockDoor" || house.wordLock(name)) && (c != "ButtonPanel" || house.panel(name)) &&
              (c != "ButtonPanelMirror" || house.panelOfCopy(name));
    // There is no row to point at, so the fault names the folder and the clip instead of a file
    // and line.
    if (!ok)
      throw lk::AssetError(dir + ": clip '" + name + "' (class " + c + ") has no row in the house's tables");
  }
}

}  // namespace

const DialLockRow* House::lock(std::string_view definition) const {
  for (const DialLockRow& l : locks)
    if (l.definition == definition) return &l;
  return nullptr;
}

const DialLockCopyRow* House::lockCopy(std::string_view definition) const {
  for (const DialLockCopyRow& c : lockCopies)
    if (c.definition == definition) return &c;
  return nullptr;
}

const WordLockRow* House::wordLock(std::string_view definition) const {
  for (const WordLockRow& w : wordLocks)
    if (w.definition == definition) return &w;
  return nullptr;
}

const ButtonPanelRow* House::panel(std::string_view definition) const {
  for (const ButtonPanelRow& p : panels)
    if (p.definition == definition) return &p;
  return nullptr;
}

// Goes in two steps, from the copy's row to the panel it names. nullptr would also come back for a
// copy whose panel is missing, but readPanelCopy refuses such a row.
const ButtonPanelRow* House::panelOfCopy(std::string_view definition) const {
  for (const ButtonPanelCopyRow& c : panelCopies)
    if (c.definition == definition) return panel(c.panel);
  return nullptr;
}

const DoorRow* House::door(std::string_view definition) const {
  for (const DoorRow& d : doors)
    if (d.definition == definition) return &d;
  return nullptr;
}

const DoorCopyRow* House::doorCopy(std::string_view definition) const {
  for (const DoorCopyRow& c : doorCopies)
    if (c.definition == definition) return &c;
  return nullptr;
}

bool House::hasIcon(std::string_view icon) const {
  return std::find(icons.begin(), icons.end(), icon) != icons.end();
}

// Armed pick-ups keep a reference to the row returned here until their tap and fade are done, so
// the items table must stay unchanged once the house is in use.
const ItemRow* House::item(std::string_view key) const {
  for (const ItemRow& row : items)
    if (row.key == key) return &row;
  return nullptr;
}

const ItemCloseUp* House::closeUpAt(std::string_view view) const {
  for (const ItemCloseUp& c : closeUps)
    if (c.view == view) return &c;
  return nullptr;
}

const ItemCloseUp* House::closeUpOpenedBy(std::string_view icon) const {
  // Many rows may have no second icon; the emptiness test keeps an empty name from matching their
  // blank field.
  for (const ItemCloseUp& c : closeUps)
    if (c.icon == icon || (!c.alsoOpenedBy.empty() && c.alsoOpenedBy == icon)) return &c;
  return nullptr;
}

const DropRule* House::dropAt(std::string_view view) const {
  for (const DropRule& d : drops)
    if (d.view == view) return &d;
  return nullptr;
}

const SetCheck* House::set(std::string_view name) const {
  for (const SetCheck& s : sets)
    if (s.name == name) return &s;
  return nullptr;
}

House House::load(const lk::AssetLibrary& assets) {
  const std::filesystem::path dir = std::filesystem::path(assets.dir()) / "house";
  // The full path travels with the text, so that a fault can name the file it came from.
  auto read = [&dir](const char* name) {
    const std::string file = (dir / name).string();
    return HouseText{lk::readAssetText(file, kMaxHouseFileBytes), file};
  };
  House house = fromFiles(read("items.house"), read("drops.house"), read("doors.house"), read("locks.house"), assets);
  const HouseText views = read("views.house");
  readViews(house, views.text, views.file, assets);
  // These three checks look for what is absent, so they have to wait until all the tables are
  // filled.
  house.everyViewHasARow(assets);
  house.everyItemCloseUpHasARow();
  everyClipHasARow(house, assets, dir.string());
  return house;
}

// Passes empty texts for items and drops, which gives those tables no rows and skips the test of a
// door's item. The views and the checks for absent rows belong to `load` and do not run here.
House House::fromText(const std::string& doorsText, const std::string& doorsFile, const std::string& locksText,
                      const std::string& locksFile, const lk::AssetLibrary& assets) {
  return fromFiles({}, {}, {doorsText, doorsFile}, {locksText, locksFile}, assets);
}

House House::fromFiles(const HouseText& items, const HouseText& drops, const HouseText& doors,
                       const HouseText& locks, const lk::AssetLibrary& assets) {
  House house;
  // One checker serves all four texts, so their flags are held to the same record and their clips
  // to the same library.
  Checker check{assets, MyVar::forHouse(assets)};
  readItems(items, check, house);
  readDrops(drops, check, house);
  for (const lk::TextRecord& r : lk::parseRecords(doors.text, doors.file)) {
    // Fails on the indented line itself, so the fault gives that line's number and not the row's.
    if (!r.children.empty()) r.children.front().fail("a door row has no indented lines");
    if (r.words.empty()) r.fail("a row starts with door or copy");
    if (r.words[0] == "door") {
      DoorRow d = readDoor(r, check);
      // The duplicate test comes before the row is added; afterwards the lookup would find the row
      // itself and always fail.
      if (house.door(d.definition)) r.fail("door '" + d.definition + "' has a row already");
      // Without items.house (a test's own doors) there is nothing to hold the item to.
      if (!items.text.empty() && !house.item(d.item)) r.fail("item=" + d.item + " has no item row in " + items.file);
      house.doors.push_back(std::move(d));
    } else if (r.words[0] == "copy") {
      DoorCopyRow c = readCopy(r, check, house);
      if (house.doorCopy(c.definition)) r.fail("copy '" + c.definition + "' has a row already");
      house.doorCopies.push_back(std::move(c));
    } else {
      r.fail("unknown statement '" + r.words[0] + "' (door or copy)");
    }
  }
  // Lock rows are read after the doors but do not refer to them; only their own copies need an
  // earlier row.
  for (const lk::TextRecord& r : lk::parseRecords(locks.text, locks.file)) {
    if (!r.children.empty()) r.children.front().fail("a lock row has no indented lines");
    if (r.words.empty()) r.fail("a row starts with lock, lockcopy, word, panel or panelcopy");
    if (r.words[0] == "lock") {
      DialLockRow l = readLock(r, check);
      if (house.lock(l.definition)) r.fail("lock '" + l.definition + "' has a row already");
      house.locks.push_back(std::move(l));
    } else if (r.words[0] == "lockcopy") {
      DialLockCopyRow c = readLockCopy(r, check, house);
      if (house.lockCopy(c.definition)) r.fail("lockcopy '" + c.definition + "' has a row already");
      house.lockCopies.push_back(std::move(c));
    } else if (r.words[0] == "word") {
      WordLockRow w = readWordLock(r, check);
      if (house.wordLock(w.definition)) r.fail("word '" + w.definition + "' has a row already");
      house.wordLocks.push_back(std::move(w));
    } else if (r.words[0] == "panel") {
      ButtonPanelRow p = readPanel(r, check);
      if (house.panel(p.definition)) r.fail("panel '" + p.definition + "' has a row already");
      house.panels.push_back(std::move(p));
    } else if (r.words[0] == "panelcopy") {
      ButtonPanelCopyRow c = readPanelCopy(r, check, house);
      // panelOfCopy can stand in for a search of the copies: an accepted copy has its panel, so a
      // result of nullptr means the name is new.
      if (house.panelOfCopy(c.definition)) r.fail("panelcopy '" + c.definition + "' has a row already");
      house.panelCopies.push_back(std::move(c));
    } else {
      r.fail("unknown statement '" + r.words[0] + "' (lock, lockcopy, word, panel or panelcopy)");
    }
  }
  // The dials a copy hides are those of a lock whose dials stand on the play screen.
  for (const DoorCopyRow& c : house.doorCopies) {
    // This waits until here because locks are read after doors. The text records are gone by now,
    // so the fault is put together from the file and line kept in the copy's row.
    if (c.hidesDials.empty()) continue;
    const DialLockRow* lock = house.lock(c.hidesDials);
    if (!lock || lock->then.empty())
      throw lk::AssetError(c.file + ":" + std::to_string(c.line) + ": hidesDials=" + c.hidesDials +
                           " is no lock row with then=VIEW in " + locks.file);
  }
  return house;
}

const House& house(lk::Runtime& rt) {
  if (const House* h = rt.service<House>()) return *h;
  // Starts as an empty house. If load throws, the assignment never happens, so no half-filled
  // tables are left behind. Other kinds of exception are not caught here and leave the runtime
  // without a house.
  auto loaded = std::make_shared<House>();
  try {
    *loaded = House::load(rt.assets());
  } catch (const lk::AssetError& e) {
    rt.reportFault(e.what());
  }
  // Provided after a fault as well, so the next call finds the empty house and neither reads the
  // files again nor repeats the report. The runtime's share keeps the returned reference alive.
  rt.provide(loaded);
  return *loaded;
}

const House& house(const lk::DisplayObject& anyObjectOnStage) {
  lk::Runtime* rt = anyObjectOnStage.runtime();
  // An object without a runtime is a mistake in the calling code, not in the house files, so it
  // throws a logic_error that the AssetError handler above does not catch.
  if (!rt) throw std::logic_error("house: '" + anyObjectOnStage.name() + "' belongs to no runtime");
  return house(*rt);
}
