/*
 * Finds the nearest open step by searching the views breadth first. walk records for each view it
 * reaches the one before it and the way taken, and routeIn follows that trail back to list the
 * taps. Nothing of a search is kept, since the ways on offer can change; only the opened stages
 * last between calls.
 */
#include "play/HintService.h"

#include <algorithm>
#include <deque>

#include "state/MyVar.h"
#include "state/House.h"
#include "runtime.h"

namespace {

struct Reached {
  std::string from;
  PlayScreen::Way way;
};

// Breadth first from `start` over the ways the play screen offers now. An item close-up is left by
// its close button to the view it was opened from, so only the one the player stands in leads on.
std::map<std::string, Reached> walk(const PlayScreen& screen, const std::string& start) {
  // The start is entered with an empty record so that ways leading back to it are skipped; routeIn
  // stops before reading it.
  std::map<std::string, Reached> reached{{start, {}}};
  std::deque<std::string> queue{start};
  while (!queue.empty()) {
    std::string view = queue.front();
    queue.pop_front();
    if (view != start && house(screen).closeUpAt(view)) continue;
    for (PlayScreen::Way& way : screen.waysOneStepFrom(view)) {
      // The first arrival has the fewest taps, so later ones are dropped.
      if (reached.count(way.view)) continue;
      queue.push_back(way.view);
      // Copied because the way is moved into Reached before emplace builds the key.
      const std::string key = way.view;
      reached.emplace(key, Reached{view, std::move(way)});
    }
  }
  return reached;
}

// `to` must be in `reached`, or at() throws; both callers check. For A to B to C it collects C, B
// and reverses them; `to` equal to `start` gives an empty route.
std::vector<PlayScreen::Way> routeIn(const std::map<std::string, Reached>& reached, const std::string& start,
                                     std::string to) {
  std::vector<PlayScreen::Way> route;
  while (to != start) {
    const Reached& r = reached.at(to);
    route.push_back(r.way);
    to = r.from;
  }
  std::reverse(route.begin(), route.end());
  return route;
}

}  // namespace

HintService::Choice HintService::next(const PlayScreen& screen) const {
  const std::string here = screen.shownLabel();
  const auto reached = walk(screen, here);
  const MyVar& state = myVar(screen);
  Choice best;
  std::size_t bestTaps = 0;
  for (const SolutionStep& step : solution_.steps) {
    if (!solution_.open(step, state) || !reached.count(step.view)) continue;
    auto route = routeIn(reached, here, step.view);
    // On a tie the earlier step stays: with routes of 3, 2 and 2 taps the second wins.
    if (best.step && route.size() >= bestTaps) continue;
    // Points into solution_, so it is valid only while the service lives.
    best.step = &step;
    bestTaps = route.size();
    best.route = std::move(route);
  }
  return best;
}

std::optional<std::vector<PlayScreen::Way>> HintService::route(const PlayScreen& screen, const std::string& from,
                                                                const std::string& to) {
  const auto reached = walk(screen, from);
  if (!reached.count(to)) return std::nullopt;
  return routeIn(reached, from, to);
}

int HintService::opened(const std::string& step) const {
  auto it = opened_.find(step);
  return it == opened_.end() ? 0 : it->second;
}

void HintService::open(const std::string& step, int stage) {
  int& s = opened_[step];
  // Never goes back: after 2, opening 1 leaves 2.
  s = std::clamp(std::max(s, stage), 0, 2);
}

HintService* hintService(const lk::DisplayObject& anyObjectOnStage) {
  lk::Runtime* rt = anyObjectOnStage.runtime();
  return rt ? rt->service<HintService>() : nullptr;
}
