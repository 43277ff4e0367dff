// The hints: which step of the solution a player should take next, and how far the player has opened
// each step's hints in this run. The next step is one that is not done and whose needs are, nearest to
// the view the player stands in by the play screen's own navigation (fewest taps), ties in the file's
// order. A step that only waits for a clue needs that clue's step, so the clue is offered first.
// One service per runtime.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "play/PlayScreen.h"
#include "play/Solution.h"

class HintService {
 public:
  explicit HintService(Solution solution) : solution_(std::move(solution)) {}
  const Solution& solution() const { return solution_; }

  struct Choice {
    const SolutionStep* step = nullptr;  // nullptr: nothing is left (or nothing can be reached)
    std::vector<PlayScreen::Way> route;  // the taps from the player's view to the step's view
  };
  Choice next(const PlayScreen& screen) const;
  // The fewest taps from one view to another by the ways the play screen offers now; nullopt when it
  // cannot be reached.
  static std::optional<std::vector<PlayScreen::Way>> route(const PlayScreen& screen, const std::string& from,
                                                           const std::string& to);

  // How far the hints of a step have been opened: 0 the nudge, 1 the stronger hint, 2 the answer.
  int opened(const std::string& step) const;
  void open(const std::string& step, int stage);

 private:
  Solution solution_;
  std::map<std::string, int> opened_;
};

// The service of the runtime the object is on; nullptr when the game has none.
HintService* hintService(const lk::DisplayObject& anyObjectOnStage);
