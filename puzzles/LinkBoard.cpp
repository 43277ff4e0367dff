/*
 * Counts the pairs from the timeline's child names, then lets the player drag one end at a time
 * until its pixels touch its partner's. Frame 1 builds a record for each end; a press starts the
 * drag and hangs two handlers on the stage; the release takes them off and either links a pair or
 * sends the end back. The recorded rest positions and stacking places serve the lines, the spring
 * back and the restacking. The last link sets `puzcompleted` at once and shows frame 2 after a
 * delay, where `sss` decides whether the door plays its opening or is simply shown open.
 */
#include "puzzles/LinkBoard.h"

#include <string>

#include "state/MyVar.h"
#include "hit_test.h"
#include "runtime.h"
#include "play/PlayScreenAccess.h"
#include "sketch.h"

namespace {

constexpr double kLineWidth = 3;
constexpr double kSolvedDelayMs = 500;

std::string numbered(char prefix, int s) {
  return std::string(1, prefix) + std::to_string(s);
}

bool hasChild(const lk::ClipDefinition& def, const std::string& name) {
  for (const lk::ChildSpec& c : def.children)
    if (c.name == name) return true;
  return false;
}

}  // namespace

// The count stops at the first gap: with m1, m2 and m4 it is 2, and the last loop then reports m4
// as beyond the pairs. A fault always comes with a result of 0, and `fault` is left untouched on
// success, so callers pass in an empty string.
int LinkBoard::pairsOf(const lk::ClipDefinition& def, std::string* fault) {
  int pairs = 0;
  while (hasChild(def, numbered('m', pairs + 1))) ++pairs;
  if (pairs == 0) {
    *fault = "has no end 'm1'";
    return 0;
  }
  for (int s = 1; s <= pairs; ++s)
    for (char prefix : {'n', 's', 'a'})
      if (!hasChild(def, numbered(prefix, s))) {
        *fault = "draws " + std::to_string(pairs) + " pairs (m1..m" + std::to_string(pairs) + ") but has no '" +
                 numbered(prefix, s) + "'";
        return 0;
      }
  // An end or mark past the last pair would never link: the art and the board disagree.
  for (const lk::ChildSpec& c : def.children) {
    if (c.name.size() < 2 || std::string("mnsa").find(c.name[0]) == std::string::npos) continue;
    // The size test above leaves at least one character after the letter, so std::stoi below gets
    // digits and nothing else.
    if (c.name.find_first_not_of("0123456789", 1) != std::string::npos) continue;
    if (std::stoi(c.name.substr(1)) > pairs) {
      *fault = "has '" + c.name + "' at " + c.file + ":" + std::to_string(c.line) + " beyond its " +
               std::to_string(pairs) + " pairs (m1..m" + std::to_string(pairs) + ")";
      return 0;
    }
  }
  return pairs;
}

// Raising `sss` before the opening plays lets whichever board shows its solved frame first swing
// the door; the other one, and later visits, go to "a3". With neither flag set the door stays as
// it is.
void showLinkBoardDoor(lk::Clip& board) {
  board.stop();
  auto* door = board.childAs<lk::Clip>("d");
  if (!door) return;
  MyVar& vars = myVar(board);
  if (vars.sss) {
    door->showFrame("a3");
  } else if (vars.puzcompleted) {
    vars.sss = true;
    door->playFrom("a2");
  }
}

// ---- LinkBoard ----

void LinkBoard::describe(lk::ClassSpec<LinkBoard>& c) {
  c.frame(1, &LinkBoard::arm);
  c.frame(2, &LinkBoard::solvedFrame);
  c.checkTimeline([](const lk::ClipDefinition& def) {
    std::string fault;
    pairsOf(def, &fault);
    return fault;
  });
  c.field("count", &LinkBoard::count);
  c.field("dragged", &LinkBoard::dragged);
}

// Null when the object is gone, destroyed or no longer a child of this board. The lock lasts only
// for this call, so use the pointer at once and don't store it.
lk::DisplayObject* LinkBoard::end(const End& e) const {
  auto o = e.object.lock();
  return o && !o->destroyed() && o->parent() == this ? o.get() : nullptr;
}

// The result points into m_ or n_ and is good only until arm() assigns them again.
LinkBoard::End* LinkBoard::endFor(const lk::DisplayObject* object) {
  for (int s = 0; s < pairs(); ++s) {
    if (end(m_[s]) == object) return &m_[s];
    if (end(n_[s]) == object) return &n_[s];
  }
  return nullptr;
}

// The marks look like handles: S(s) beside M(s) takes it, A(s) beside N(s) takes that one.
LinkBoard::End* LinkBoard::endTakenBy(const lk::DisplayObject* object) {
  if (End* e = endFor(object)) return e;
  for (int s = 0; s < pairs(); ++s) {
    if (object && object == child(numbered('s', s + 1))) return &m_[s];
    if (object && object == child(numbered('a', s + 1))) return &n_[s];
  }
  return nullptr;
}

// `s` counts from 0 while the names count from 1: s = 0 covers m1, n1, s1 and a1. Switching a pair
// off after its link is what keeps its ends from being dragged again.
void LinkBoard::listenOnPair(int s, bool on) {
  for (char name : {'m', 'n', 's', 'a'}) {
    DisplayObject* o = child(numbered(name, s + 1));
    if (!o) continue;
    o->setHandCursor(on);
    if (on)
      o->on(lk::EventType::Press, this, &LinkBoard::press);
    else
      o->off(lk::EventType::Press, this, &LinkBoard::press);
  }
}

void LinkBoard::arm() {
  stop();
  dragged = false;
  held_.reset();
  count = 0;
  armed_ = false;
  if (DisplayObject* ln = child("ln")) ln->sketch().clear();
  if (myVar(*this).puzcompleted) {
    showFrame(2);
    return;
  }
  std::string fault;
  const int drawn = definition() ? pairsOf(*definition(), &fault) : 0;
  // The load checked the timeline; one made from an unchecked library stays inert, and says so.
  if (!fault.empty() && runtime()) runtime()->reportFault("clip '" + definition()->name + "' (class LinkBoard) " + fault);
  // pairs() is the size of m_, and the loops up to it index n_ and linked_ too, so all three must
  // keep the same length.
  m_.assign(drawn, End{});
  n_.assign(drawn, End{});
  linked_.assign(drawn, 0);
  for (int s = 0; s < pairs(); ++s) {
    for (auto [prefix, ends] : {std::pair{'m', &m_}, std::pair{'n', &n_}}) {
      End& e = (*ends)[s];
      DisplayObject* o = child(numbered(prefix, s + 1));
      e.object = o ? o->weak_from_this() : std::weak_ptr<DisplayObject>();
      if (!o) {
        if (runtime()) runtime()->reportFault("LinkBoard has no end '" + numbered(prefix, s + 1) + "'");
        continue;
      }
      e.rest = {o->x(), o->y()};
      // Taken before any drag, because press() moves the end to the top and putBack() needs its
      // original place.
      e.stackingPlace = childIndex(o);
    }
    listenOnPair(s, true);
    linked_[s] = 0;
    // Both marks of a pair rest unlit until it is linked.
    for (char mark : {'s', 'a'})
      if (auto* c = childAs<lk::Clip>(numbered(mark, s + 1))) c->showFrame(1);
  }
  // Must come before the redraw, which does nothing while the board is not armed.
  armed_ = true;
  redrawLines();
}

void LinkBoard::press(lk::Event& e) {
  // One drag at a time: a further press is ignored until release() has cleared both `dragged` and
  // held_.
  if (dragged || !held_.expired() || !runtime()) return;
  End* pressed = endTakenBy(e.handledBy);
  DisplayObject* o = pressed ? end(*pressed) : nullptr;
  if (!o) return;
  dragged = true;
  // The line starts here and a failed drag returns here. After a link the pair takes no more
  // presses, so its line keeps this starting point.
  pressed->rest = {o->x(), o->y()};
  bringToTop(o);
  held_ = o->weak_from_this();
  runtime()->stage().on(lk::EventType::Release, this, &LinkBoard::release);
  // The line follows the finger; nothing is redrawn while nothing moves.
  runtime()->stage().on(lk::EventType::PointerMove, this, &LinkBoard::redrawLines);
  o->beginDrag(true);
  redrawLines();
}

// Tests the pairs in order, links the first unlinked one whose ends touch, and returns, so one
// release links at most one pair.
void LinkBoard::release() {
  lk::Runtime* rt = runtime();
  auto held = held_.lock();
  if (!rt) return;
  // Both stage handlers come off before the outcome is known, since either way the next press()
  // adds them again.
  rt->stage().off(lk::EventType::Release, this, &LinkBoard::release);
  rt->stage().off(lk::EventType::PointerMove, this, &LinkBoard::redrawLines);
  if (held) held->endDrag();

  for (int s = 0; s < pairs(); ++s) {
    DisplayObject* m = end(m_[s]);
    DisplayObject* n = end(n_[s]);
    // Linked ends stay where they touch, so without the linked_ test each later release would link
    // them again and raise the count.
    if (linked_[s] || !m || !n || !lk::HitTest::complexHitTestObject(*m, *n, 1)) continue;
    playScreenAbove(*this).playSound("fix");
    for (char mark : {'s', 'a'})
      if (auto* c = childAs<lk::Clip>(numbered(mark, s + 1))) c->showFrame(2);
    linked_[s] = 1;
    listenOnPair(s, false);
    if (held) putBack(*held);  // stays where it was dropped
    held_.reset();
    dragged = false;
    // Drawn before armed_ can go false below, so that the last link's line is there while the
    // delay runs.
    redrawLines();
    // With three pairs the third link brings the count to 3 and ends the puzzle. The flag is set
    // now and not on frame 2: if the board is left during the delay, arm() finds it solved on the
    // next visit.
    if (++count >= pairs()) {
      myVar(*this).puzcompleted = true;
      armed_ = false;
      rt->timers().delay(this, kSolvedDelayMs, [this] { showFrame(2); });
    }
    return;
  }
  // No pair met: the end springs back to where it was picked up.
  if (held) {
    if (End* e = endFor(held.get())) held->setPosition(e->rest.x, e->rest.y);
    putBack(*held);
  }
  held_.reset();
  dragged = false;
  redrawLines();
}

// Restores the stacking order only, not the position. The place is capped at the last index: a
// stored 7 with six children left becomes 5.
void LinkBoard::putBack(lk::DisplayObject& o) {
  if (End* e = endFor(&o)) restack(&o, std::min(e->stackingPlace, childCount() - 1));
}

// Rebuilds every line from rest position to current position, for linked and dragged ends alike;
// an end still at rest gets a line of no length.
void LinkBoard::redrawLines() {
  DisplayObject* ln = child("ln");
  if (!ln || !armed_) return;
  lk::Sketch& g = ln->sketch();
  g.clear();
  g.outline(kLineWidth, 0x000000, 1);
  for (int s = 0; s < pairs(); ++s) {
    for (const End* e : {&m_[s], &n_[s]}) {
      DisplayObject* o = end(*e);
      if (!o) continue;
      g.moveTo(e->rest.x, e->rest.y);
      g.lineTo(o->x(), o->y());
    }
  }
}

void LinkBoard::solvedFrame() {
  armed_ = false;
  showLinkBoardDoor(*this);
}

// ---- LinkBoardMirror ----

void LinkBoardMirror::describe(lk::ClassSpec<LinkBoardMirror>& c) {
  c.frame(1, &LinkBoardMirror::board);
  c.frame(2, &LinkBoardMirror::solvedFrame);
}

void LinkBoardMirror::board() {
  stop();
  if (myVar(*this).puzcompleted) showFrame(2);
}

void LinkBoardMirror::solvedFrame() {
  showLinkBoardDoor(*this);
}
