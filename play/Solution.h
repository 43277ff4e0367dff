// The house's solution as data (assets/house/solution.house): the steps that win the game, each with
// the view it happens in, when it is done, the steps it needs, three hints and the play-script lines
// that perform it from its view. The hint service and the hint player read it; nothing in it runs the
// game by itself.
//
//   step NAME view=VIEW done=EXPR title=TEXT [clue=true]
//                                                EXPR over the state record's flags: and, or, not, ( );
//                                                a clue step shows something to remember
//     needs STEP...
//     nudge TEXT                                 where to look
//     stronger TEXT                              what to use
//     answer TEXT                                the answer
//     do SCRIPT LINE [if=EXPR]                   a line of the action; with if=, played only when EXPR
//                                                held as the step began
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MyVar;

// An expression over the flags of the state record.
class FlagCondition {
 public:
  // Parses "leaf_hit and not (icon2_Taken or ee)"; `and` binds tighter than `or`. Each flag must be one
  // of `names` (a record with the house's flags; none: the record's fields). On a fault returns
  // nullopt with *error set.
  static std::optional<FlagCondition> parse(std::string_view text, std::string* error, const MyVar* names = nullptr);
  bool holds(const MyVar& state) const;
  // Every flag named, for the load checks.
  std::vector<std::string> flags() const;
  const std::string& text() const { return text_; }

 private:
  struct Node {
    enum class Kind { Flag, Not, And, Or } kind = Kind::Flag;
    std::string flag;
    std::vector<Node> terms;
  };
  static bool eval(const Node& n, const MyVar& state);
  static void collect(const Node& n, std::vector<std::string>& out);
  Node root_;
  std::string text_;
  friend class ConditionParser;
};

struct SolutionStep {
  struct Line {
    std::string script;                   // one play-script line
    std::optional<FlagCondition> when;    // played only when this held as the step began
    int line = 0;                         // where it stands in the file
  };
  std::string name;
  std::string title;   // as a person reads it: the chapter of the walkthrough, the hint card's heading
  std::string view;    // where the action starts
  bool clue = false;   // it shows something to remember: a walkthrough holds it long enough to read
  FlagCondition done;
  std::vector<std::string> needs;
  std::string nudge, stronger, answer;
  std::vector<Line> action;
  std::string file;
  int line = 0;
};

struct Solution {
  std::vector<SolutionStep> steps;  // in the file's order

  const SolutionStep* find(std::string_view name) const;
  bool done(const SolutionStep& step, const MyVar& state) const { return step.done.holds(state); }
  // Not done, and every step it needs is.
  bool open(const SolutionStep& step, const MyVar& state) const;
};

// What the reader cannot know by itself: the house's flags, the views of the play screen, and whether
// a line is good play script ("" when it is, else the fault).
struct SolutionChecks {
  const MyVar* flags = nullptr;  // the record whose flags a condition may name; none: the fields only
  std::function<bool(std::string_view view)> viewExists;
  std::function<std::string(const std::string& scriptLine)> lineFault;
};

// Reads the file; every fault is an lk::AssetError "FILE:LINE: fault": an unknown flag, view or step, a
// step that needs itself through others, a line that does not parse, a missing text.
Solution parseSolution(const std::string& text, const std::string& file, const SolutionChecks& checks);
Solution loadSolution(const std::filesystem::path& path, const SolutionChecks& checks);
