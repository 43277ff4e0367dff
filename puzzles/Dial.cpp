#include "puzzles/Dial.h"

#include <algorithm>
#include <array>
#include <string>

#include "runtime.h"

namespace {

const std::vector<int> kDigitStops = {7, 13, 20, 26, 32, 38, 44, 50, 56};
const std::vector<int> kDigitTurns = {2, 8, 14, 21, 27, 33, 39, 45, 51, 57};
const std::vector<int> kDigitUnlocks = {6, 12, 19, 25, 31, 37, 43, 49, 55, 61};

// The fourth turn of a four-position dial runs with input on, so it has no unlock frame.
const std::array<DialFrames, 6> kVariants = {{
    {"SymbolDial", 4, {7, 13, 20}, {2, 8, 14, 21}, {6, 12, 19}, 25},
    {"ColourDialA", 4, {7, 16, 25}, {2, 8, 17, 26}, {6, 15, 24}, 29},
    {"ColourDialB", 4, {6, 14, 24}, {2, 7, 15, 25}, {5, 13, 23}, 28},
    {"ColourDialC", 4, {7, 15, 22}, {2, 8, 16, 23}, {6, 14, 21}, 27},
    {"ViewDigitDial", 10, kDigitStops, kDigitTurns, kDigitUnlocks, 62},
    {"LockDigitDial", 10, kDigitStops, kDigitTurns, kDigitUnlocks, 62},
}};

bool listed(const std::vector<int>& frames, int frame) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

}  // namespace

std::span<const DialFrames> dialVariants() {
  return kVariants;
}

const DialFrames* findDialVariant(std::string_view definition) {
  for (const DialFrames& v : kVariants) {
    if (v.definition == definition) return &v;
  }
  return nullptr;
}

// The dial plays its turns by label and reads its stops from the table: both must name the same frames,
// or a turn would run past its stop.
static std::string dialTimelineFault(const lk::ClipDefinition& def) {
  const DialFrames* f = findDialVariant(def.name);
  if (!f) return "has no row in the dial table";
  auto check = [&](const std::string& label, int frame) -> std::string {
    int at = def.frameOf(label);
    if (!at) return "has no label '" + label + "'";
    if (at != frame)
      return "has label '" + label + "' on frame " + std::to_string(at) + ", the dial table says " +
             std::to_string(frame);
    return "";
  };
  for (size_t i = 0; i < f->stops.size(); ++i)
    if (auto fault = check("a" + std::to_string(i + 2), f->stops[i]); !fault.empty()) return fault;
  for (size_t i = 0; i < f->turns.size(); ++i)
    if (auto fault = check("b" + std::to_string(i + 1), f->turns[i]); !fault.empty()) return fault;
  if (def.frameCount < f->lastFrame)
    return "has " + std::to_string(def.frameCount) + " frames, the dial table ends its last turn on " +
           std::to_string(f->lastFrame);
  return "";
}

void Dial::describe(lk::ClassSpec<Dial>& c) {
  c.everyFrame(&Dial::onFrame);
  c.checkTimeline(dialTimelineFault);
  c.field("count", &Dial::count);
}

void Dial::startNextTurn() {
  if (!frames_) return;
  count = count >= frames_->positions ? 1 : count + 1;
  playFrom("b" + std::to_string(count));
}

void Dial::onFrame() {
  if (!frames_ && definition()) frames_ = findDialVariant(definition()->name);
  const int frame = shownFrame();
  if (frame == 1) {
    stop();  // at rest
    // A dial timeline the table does not know would turn for ever: say so, and keep it at rest.
    if (!frames_ && runtime() && definition())
      runtime()->reportFault("clip '" + definition()->name + "' (class Dial) has no row in the dial table");
    return;
  }
  if (!frames_) {
    stop();
    return;
  }
  const DialFrames& f = *frames_;
  auto turn = std::find(f.turns.begin(), f.turns.end(), frame);
  if (turn != f.turns.end()) {
    const bool unlockedTurn = f.positions == 4 && turn - f.turns.begin() == 3;
    if (!unlockedTurn) findPlayScreen(*this).disableInput();
  }
  if (listed(f.unlocks, frame)) findPlayScreen(*this).enableInput();
  if (listed(f.stops, frame)) {
    stop();
    if (auto* holder = dynamic_cast<DialHolder*>(parent())) holder->check_Fun();
  }
  if (frame == f.lastFrame) showFrame(1);
}
