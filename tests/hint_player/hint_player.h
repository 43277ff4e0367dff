// A player that wins on hints alone: it asks the hint service for the next step, walks to the step's
// view by tapping the play screen's own navigation, plays the step's action and goes on until the
// congratulations screen. Everything it does is a play-script line, kept so that a run can be replayed
// or recorded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "asset_library.h"
#include "class_registry.h"
#include "game_setup.h"
#include "headless_host.h"

class PlayScreen;

// One game, headless, played line by line.
class HintGame {
 public:
  explicit HintGame(const std::string& assets);
  // Runs one play-script line (or `restart`: a fresh game; `check`: nothing here); "" when it went
  // well, else what failed.
  std::string run(const std::string& line);
  lk::Runtime& runtime() { return host_->runtime(); }
  // The play screen while it is shown, else nullptr.
  PlayScreen* screen();
  std::string screenLabel();
  bool exited() { return runtime().app().exitCode().has_value(); }

 private:
  void start();
  std::string assets_;
  lk::GameSetup setup_;
  lk::ClassRegistry classes_;
  std::unique_ptr<lk::AssetLibrary> library_;
  std::unique_ptr<lk::HeadlessHost> host_;
};

struct HintPlayerOptions {
  // Paced for a person watching: a moment before each tap, a clue held long enough to read, and each
  // step's chapter and caption written into the lines (for the walkthrough's recording).
  bool paced = false;
  // Told of each step as it starts (its name), for the caller's report.
  std::function<void(const std::string&)> onStep;
};

struct HintPlayerResult {
  bool escaped = false;
  std::string why;                  // when it did not escape
  std::vector<std::string> lines;   // every line it played
  std::vector<std::string> steps;   // the steps it took, in order
};

// Plays from wherever the game stands (any screen, overlays open) to the congratulations screen.
HintPlayerResult playOnHints(HintGame& game, const HintPlayerOptions& options = {});
