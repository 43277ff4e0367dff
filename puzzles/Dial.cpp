/*
 * Turns a clip's frame labels into the frame numbers where a dial locks input, gives it back,
 * stops and wraps, then acts on those numbers as the timeline plays. The same reading serves
 * twice: as the class's timeline check, where only the fault text counts, and on the dial's own
 * first handled frame, where the result is kept. The holder starts a turn, which merely plays from
 * a label; the frame handler does the rest, ending in the holder's check or back on frame 1.
 */
#include "puzzles/Dial.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "runtime.h"

namespace {

bool listed(const std::vector<int>& frames, int frame) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// "a12" -> 12 for the letter given; 0 for any other label.
int labelNumber(const std::string& label, char letter) {
  if (label.size() < 2 || label[0] != letter) return 0;
  for (std::size_t i = 1; i < label.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(label[i]))) return 0;
  // At most three digits, so the conversion below cannot overflow. A leading zero, as in "a02",
  // counts as no number, since the lookups build their labels without one.
  if (label[1] == '0' || label.size() > 4) return 0;
  return std::stoi(label.substr(1));
}

std::string at(int frame) {
  return "frame " + std::to_string(frame);
}

}  // namespace

DialFrames DialFrames::read(const lk::ClipDefinition& def, std::string* fault) {
  DialFrames f;
  fault->clear();
  auto fail = [&](std::string what) {
    *fault = std::move(what);
    // Drops whatever was gathered so far: zero positions is what keeps a faulty dial from turning.
    return DialFrames{};
  };
  while (def.frameOf("b" + std::to_string(f.positions + 1))) ++f.positions;
  if (f.positions < 2) return fail(f.positions ? "has no label 'b2'" : "has no label 'b1'");
  // Counting ended at the first gap, so a higher number betrays a hole: with b1, b2 and b4 the
  // count is 2 and b4 is refused.
  for (const auto& [label, frame] : def.labels)
    if (labelNumber(label, 'b') > f.positions)
      return fail("has no label 'b" + std::to_string(f.positions + 1) + "' before '" + label + "'");
  for (const auto& [label, frame] : def.labels)
    if (labelNumber(label, 'a') > f.positions)
      return fail("has a stop '" + label + "' but only " + std::to_string(f.positions) + " turns");
  for (int k = 1; k <= f.positions; ++k) f.turns.push_back(def.frameOf("b" + std::to_string(k)));
  if (f.turns[0] != 2) return fail("has its first turn 'b1' on " + at(f.turns[0]) + ", not on frame 2");
  for (int p = 2; p <= f.positions; ++p) {
    const std::string stop = "a" + std::to_string(p);
    const int frame = def.frameOf(stop);
    if (!frame) return fail("has no label '" + stop + "'");
    // With b1 on 2, a2 must be on 4 or later; on 4, input locks on 2, returns on 3, and b2 must be
    // on 5.
    const int turnIn = f.turns[p - 2], turnOut = f.turns[p - 1];
    // Two frames at least: the one that locks input and the one that gives it back.
    if (frame < turnIn + 2)
      return fail("has its stop '" + stop + "' on " + at(frame) + ", less than two frames after 'b" +
                  std::to_string(p - 1) + "'");
    if (turnOut != frame + 1)
      return fail("has its turn 'b" + std::to_string(p) + "' on " + at(turnOut) + ", not right after its stop '" +
                  stop + "' on " + at(frame));
    f.stops.push_back(frame);
    f.unlocks.push_back(frame - 1);
  }
  f.lastFrame = def.frameCount;
  const int lastTurn = f.turns.back();
  if (const int rest = def.frameOf("a1")) {
    if (rest != f.lastFrame)
      return fail("has its rest 'a1' on " + at(rest) + ", not on its last frame " + std::to_string(f.lastFrame));
    if (rest < lastTurn + 2)
      return fail("has its rest 'a1' on " + at(rest) + ", less than two frames after 'b" +
                  std::to_string(f.positions) + "'");
    f.lastTurnLocked = true;
    f.unlocks.push_back(rest - 1);
  } else if (f.lastFrame <= lastTurn) {
    return fail("ends on " + at(f.lastFrame) + ", before its last turn 'b" + std::to_string(f.positions) +
                "' has run");
  }
  return f;
}

// A dial plays its turns by label: a timeline whose labels do not make whole turns stops the load at
// its definition's line.
static std::string dialTimelineFault(const lk::ClipDefinition& def) {
  std::string fault;
  DialFrames::read(def, &fault);
  return fault;
}

void Dial::describe(lk::ClassSpec<Dial>& c) {
  c.everyFrame(&Dial::onFrame);
  c.checkTimeline(dialTimelineFault);
  c.field("count", &Dial::count);
}

void Dial::startNextTurn() {
  if (frames_.positions == 0) return;
  // With four positions count runs 0, 1, 2, 3, 4, 1: turn 4 ends at rest, so b1 comes next.
  count = count >= frames_.positions ? 1 : count + 1;
  playFrom("b" + std::to_string(count));
}

void Dial::onFrame() {
  if (!read_ && definition()) {
    read_ = true;
    std::string fault;
    frames_ = DialFrames::read(*definition(), &fault);
    // The load checked the timeline; a clip made from an unchecked one stays at rest, and says so.
    if (!fault.empty() && runtime()) runtime()->reportFault("clip '" + definition()->name + "' (class Dial) " + fault);
  }
  const int frame = shownFrame();
  if (frame == 1 || frames_.positions == 0) {
    stop();  // at rest
    return;
  }
  const DialFrames& f = frames_;
  auto turn = std::find(f.turns.begin(), f.turns.end(), frame);
  if (turn != f.turns.end()) {
    const bool lastTurn = turn + 1 == f.turns.end();
    // An unlabelled last turn has no entry in unlocks, so locking here would leave input off after
    // it.
    if (!lastTurn || f.lastTurnLocked) findPlayScreen(*this).disableInput();
  }
  if (listed(f.unlocks, frame)) findPlayScreen(*this).enableInput();
  if (listed(f.stops, frame)) {
    stop();
    // Input is already back on by now. The wrap to frame 1 is not in stops, so it asks for no
    // check.
    if (auto* holder = dynamic_cast<DialHolder*>(parent())) holder->check_Fun();
  }
  if (frame == f.lastFrame) showFrame(1);
}
