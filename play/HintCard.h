// The hint card `hintCard`: opened by the help menu's "Hint" button over the paused game, it shows the
// hint service's next step, the nudge first; "More" shows the stronger hint, then the answer; "Show
// me" opens the walkthrough at the step's chapter. Reopened, a step's card starts where the player
// left its hints in this run. The help menu stays open under it, so the game stays paused.
#pragma once

#include <string>

#include "play/Wiring.h"
#include "class_registry.h"

struct SolutionStep;

class HintCard : public lk::Clip, public ChildWiring<HintCard> {
 public:
  static void describe(lk::ClassSpec<HintCard>& c);

  void open();
  void moreFun();
  void showMeFun();
  void closeFun();

  // For scripts: the step shown and how far its hints are open (0 nudge, 1 stronger, 2 answer).
  std::string stepName() const;
  double stage() const { return stage_; }

 private:
  void init();
  void showStage();
  const SolutionStep* step_ = nullptr;  // owned by the runtime's hint service
  int stage_ = 0;
};
