// views.house: the play screen's views and the hotspots of its rooms, checked against the play
// screen's timeline and the state record.
#include "asset_library.h"
#include "state/House.h"
#include "state/HouseRows.h"
#include "state/MyVar.h"
#include "text_records.h"

namespace {

using houserows::Checker;
using houserows::Keys;

ViewKind kindOf(const lk::TextRecord& r, const std::string& word) {
  if (word == "room") return ViewKind::Room;
  if (word == "closeup") return ViewKind::CloseUp;
  if (word == "item") return ViewKind::ItemCloseUp;
  if (word == "closebutton") return ViewKind::CloseButton;
  r.fail("kind=" + word + " is not one of room, closeup, item, closebutton");
}

// Checks what the row can settle alone: its kind, its label on the timeline and its clue flag.
// Whether left=, right= and back= name real views is left to readViews, which adds the row to the
// house.
ViewRow readView(const lk::TextRecord& r, const lk::ClipDefinition& screen, const Checker& check) {
  Keys keys(r, {"kind", "left", "right", "back", "clue"});
  if (r.words.size() != 2) r.fail("view takes one label: view LABEL kind=KIND key=value...");
  ViewRow v;
  v.label = r.words[1];
  v.file = r.file;
  v.line = r.line;
  const std::string kind = keys.need("kind");
  v.kind = kindOf(r, kind);
  v.left = keys.get("left");
  v.right = keys.get("right");
  v.back = keys.get("back");
  v.clue = keys.get("clue");
  if (screen.frameOf(v.label) == 0) r.fail("the play screen's timeline has no label '" + v.label + "'");
  // Only what the kind uses may be given: an arrow written for a view that never shows it misleads.
  const bool room = v.kind == ViewKind::Room;
  // back= is required for these two kinds and refused for the others: kind=closeup without back=
  // fails, and so does kind=item with back=Hall.
  const bool leftBack = v.kind == ViewKind::CloseUp || v.kind == ViewKind::CloseButton;
  if (!room && (!v.left.empty() || !v.right.empty())) r.fail("only a room has left= and right=");
  if (leftBack && v.back.empty()) r.fail("a view of kind " + kind + " needs back=");
  if (!leftBack && !v.back.empty()) r.fail("a view of kind " + kind + " has no back=");
  if (!v.clue.empty()) check.flag(r, v.clue);
  return v;
}

HotspotRow readHotspot(const lk::TextRecord& r, const Checker& check) {
  Keys keys(r, {"room", "gate", "target"});
  if (r.words.size() != 2) r.fail("hotspot takes one child name: hotspot NAME room=VIEW key=value...");
  HotspotRow h;
  h.name = r.words[1];
  h.file = r.file;
  h.line = r.line;
  h.room = keys.need("room");
  h.gate = keys.get("gate");
  h.target = keys.need("target");
  if (!h.gate.empty()) check.flag(r, h.gate);
  return h;
}

// What a row names among the views: known once every view row is read, so a row may name a view below it.
void viewNamed(const House& house, const lk::TextRecord& r, const std::string& key, const std::string& label) {
  // An empty label passes, since it stands for an optional key that was not given.
  if (!label.empty() && !house.view(label)) r.fail(key + "=" + label + " names no view of views.house");
}

}  // namespace

// The pointer leads into `views` and is no longer valid once a row is added; null means no such
// view.
const ViewRow* House::view(std::string_view label) const {
  for (const ViewRow& v : views)
    if (v.label == label) return &v;
  return nullptr;
}

const HotspotRow* House::hotspot(std::string_view name) const {
  for (const HotspotRow& h : hotspots)
    if (h.name == name) return &h;
  return nullptr;
}

// The reverse of the label check in readView: that one finds rows without a label, this one labels
// without a row, so it must run after readViews. The fault lies in the timeline and not in a row,
// hence the exception built by hand with the clip's own file and line.
void House::everyViewHasARow(const lk::AssetLibrary& assets) const {
  const lk::ClipDefinition* screen = houserows::playScreenClip(assets);
  if (!screen) return;
  for (const std::string& label : screen->frameLabels)
    if (!label.empty() && !view(label))
      throw lk::AssetError(screen->file + ":" + std::to_string(screen->line) + ": the play screen's label '" + label +
                           "' has no view row in house/views.house");
}

// Works in two passes. The first reads rows and adds them to the house, refusing a name that is
// there already; the second checks the views they name, which may stand further down. Rows are
// added as they are read, so a failure leaves the earlier ones in `house`.
void House::readViews(House& house, const std::string& text, const std::string& file, const lk::AssetLibrary& assets) {
  const lk::ClipDefinition* screen = houserows::playScreenClip(assets);
  const Checker check{assets, MyVar::forHouse(assets)};
  const std::vector<lk::TextRecord> rows = lk::parseRecords(text, file);
  // The house may hold rows before this call, so record i belongs to the row at firstView + i:
  // with 3 views already there, the first new record matches views[3]. The record pointers lead
  // into `rows`, which must stay alive and unchanged through both passes.
  const std::size_t firstView = house.views.size(), firstHotspot = house.hotspots.size();
  std::vector<const lk::TextRecord*> viewRecords, hotspotRecords;
  for (const lk::TextRecord& r : rows) {
    if (!r.children.empty()) r.children.front().fail("a view or hotspot row has no indented lines");
    if (r.words.empty()) r.fail("a row starts with view or hotspot");
    if (r.words[0] == "view") {
      // A missing play screen fails at the first view row, before readView is given a reference to
      // it.
      if (!screen) r.fail("no clip of class PlayScreen holds the views");
      ViewRow v = readView(r, *screen, check);
      if (house.view(v.label)) r.fail("view '" + v.label + "' has a row already");
      house.views.push_back(std::move(v));
      viewRecords.push_back(&r);
    } else if (r.words[0] == "hotspot") {
      HotspotRow h = readHotspot(r, check);
      if (house.hotspot(h.name)) r.fail("hotspot '" + h.name + "' has a row already");
      house.hotspots.push_back(std::move(h));
      hotspotRecords.push_back(&r);
    } else {
      r.fail("unknown statement '" + r.words[0] + "' (view or hotspot)");
    }
  }
  for (std::size_t i = 0; i < viewRecords.size(); ++i) {
    const ViewRow& v = house.views[firstView + i];
    viewNamed(house, *viewRecords[i], "left", v.left);
    viewNamed(house, *viewRecords[i], "right", v.right);
    viewNamed(house, *viewRecords[i], "back", v.back);
  }
  for (std::size_t i = 0; i < hotspotRecords.size(); ++i) {
    const HotspotRow& h = house.hotspots[firstHotspot + i];
    const lk::TextRecord& r = *hotspotRecords[i];
    // room= came through need and is not empty, so past this line the view exists and the kind
    // check below can dereference it.
    viewNamed(house, r, "room", h.room);
    viewNamed(house, r, "target", h.target);
    // Hotspots are wired where the arrows walk: in the rooms.
    if (house.view(h.room)->kind != ViewKind::Room) r.fail("room=" + h.room + " is not a room");
    // The child must stand on the frame of the room's label; one of the same name placed in
    // another view is not enough.
    if (!houserows::childOn(*screen, h.name, screen->frameOf(h.room)))
      r.fail("the play screen has no child '" + h.name + "' in view '" + h.room + "'");
  }
}
