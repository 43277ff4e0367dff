/*
 * Turns the solution text into checked steps and answers which of them are done or open for a
 * given state. Text records become steps one by one, and each condition goes through a tokenizer
 * and a recursive descent parser into a tree that is evaluated against the state record. Links
 * between steps are checked only after all of them are read: first that each need exists, then
 * that no chain of needs runs in a circle. A fault ends the load through the record it belongs to,
 * so the message can point at its place.
 */
#include "play/Solution.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "state/MyVar.h"
#include "asset_library.h"
#include "text_records.h"

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;

// Each bracket is a token of its own even without blanks around it: "not (a or b)" gives not, (,
// a, or, b, ). Text without tokens gives an empty list, which the parser reports as a missing
// flag.
std::vector<std::string> tokens(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '(' || c == ')') {
      out.emplace_back(1, c);
      ++i;
    } else {
      std::size_t j = i;
      while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '(' &&
             text[j] != ')')
        ++j;
      out.emplace_back(text.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// A play-script line from the words a record kept: quotes come back where a word needs them.
std::string scriptLine(const std::vector<std::string>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (!out.empty()) out += ' ';
    // An empty word would vanish from the joined line, and one with a blank would split in two:
    // the words tap and "a b" must come back as tap "a b".
    bool quote = w.empty() || w.find_first_of(" \t\"#") != std::string::npos;
    if (!quote) {
      out += w;
      continue;
    }
    out += '"';
    for (char c : w) {
      if (c == '"') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace

// Recursive descent: or-list of and-lists of (not)* atoms.
class ConditionParser {
 public:
  explicit ConditionParser(std::vector<std::string> t) : t_(std::move(t)) {}
  // A list stops at the first token that does not continue it. In "a b" the tree for a is complete
  // but b is left over, so the text is refused.
  std::optional<FlagCondition::Node> all(std::string* error) {
    auto n = orList(error);
    if (n && at_ < t_.size()) return fault(error, "unexpected '" + t_[at_] + "'");
    return n;
  }

 private:
  using Node = FlagCondition::Node;
  std::optional<Node> fault(std::string* error, const std::string& what) {
    // The first fault is kept, which relies on parse() clearing the text before it starts.
    if (error->empty()) *error = what;
    return std::nullopt;
  }
  bool take(std::string_view word) {
    if (at_ < t_.size() && t_[at_] == word) {
      ++at_;
      return true;
    }
    return false;
  }
  // One routine serves both levels: with inner false the terms are and-lists, with inner true they
  // are unary terms. For "a and b or c" the outer call receives And(a, b) as its first term and
  // then adds c beneath an Or.
  std::optional<Node> list(std::string* error, std::string_view joiner, Node::Kind kind, bool inner) {
    auto first = inner ? unary(error) : list(error, "and", Node::Kind::And, true);
    if (!first) return std::nullopt;
    // A lone term is passed up unwrapped, so And and Or nodes made here have at least two terms.
    if (at_ >= t_.size() || t_[at_] != joiner) return first;
    Node n{kind, {}, {std::move(*first)}};
    while (take(joiner)) {
      auto next = inner ? unary(error) : list(error, "and", Node::Kind::And, true);
      if (!next) return std::nullopt;
      n.terms.push_back(std::move(*next));
    }
    return n;
  }
  std::optional<Node> orList(std::string* error) { return list(error, "or", Node::Kind::Or, false); }
  std::optional<Node> unary(std::string* error) {
    // Taking a single unary term makes not bind tighter than and: "not a and b" is And(Not(a), b).
    // The recursion lets not repeat.
    if (take("not")) {
      auto inner = unary(error);
      if (!inner) return std::nullopt;
      return Node{Node::Kind::Not, {}, {std::move(*inner)}};
    }
    if (take("(")) {
      auto inner = orList(error);
      if (!inner) return std::nullopt;
      if (!take(")")) return fault(error, "a '(' is not closed");
      return inner;
    }
    if (at_ >= t_.size()) return fault(error, "a flag is missing at the end");
    const std::string& word = t_[at_];
    // These words cannot begin a term, so "a and or b" is reported at the or instead of looking
    // for a flag of that name.
    if (word == ")" || word == "and" || word == "or") return fault(error, "a flag is missing before '" + word + "'");
    ++at_;
    return Node{Node::Kind::Flag, word, {}};
  }
  std::vector<std::string> t_;
  std::size_t at_ = 0;
};

std::optional<FlagCondition> FlagCondition::parse(std::string_view text, std::string* error, const MyVar* names) {
  error->clear();
  ConditionParser parser(tokens(text));
  auto root = parser.all(error);
  if (!root) return std::nullopt;
  FlagCondition c;
  c.root_ = std::move(*root);
  c.text_ = std::string(text);
  const MyVar fields;
  if (!names) names = &fields;
  // Names are looked up only once the whole text has parsed, so a syntax fault is reported ahead
  // of an unknown flag.
  for (const std::string& flag : c.flags()) {
    if (!names->flag(flag)) {
      *error = "the game state record has no flag '" + flag + "'";
      return std::nullopt;
    }
  }
  return c;
}

bool FlagCondition::eval(const Node& n, const MyVar& state) {
  switch (n.kind) {
    case Node::Kind::Flag: {
      const bool* f = state.flag(n.flag);
      // A flag the given record lacks counts as false, and so as true beneath a not.
      return f && *f;
    }
    case Node::Kind::Not:
      return !eval(n.terms[0], state);
    case Node::Kind::And:
      return std::all_of(n.terms.begin(), n.terms.end(), [&](const Node& t) { return eval(t, state); });
    case Node::Kind::Or:
      return std::any_of(n.terms.begin(), n.terms.end(), [&](const Node& t) { return eval(t, state); });
  }
  return false;
}

bool FlagCondition::holds(const MyVar& state) const {
  return eval(root_, state);
}

void FlagCondition::collect(const Node& n, std::vector<std::string>& out) {
  // Names come out in reading order, and a flag used twice is listed twice.
  if (n.kind == Node::Kind::Flag) out.push_back(n.flag);
  for (const Node& t : n.terms) collect(t, out);
}

std::vector<std::string> FlagCondition::flags() const {
  std::vector<std::string> out;
  collect(root_, out);
  return out;
}

const SolutionStep* Solution::find(std::string_view name) const {
  for (const SolutionStep& s : steps)
    if (s.name == name) return &s;
  return nullptr;
}

// Only direct needs are looked at, each judged by its own condition on the present state and not
// by what held earlier.
bool Solution::open(const SolutionStep& step, const MyVar& state) const {
  if (done(step, state)) return false;
  for (const std::string& need : step.needs) {
    const SolutionStep* n = find(need);
    if (!n || !done(*n, state)) return false;
  }
  return true;
}

namespace {

FlagCondition condition(const lk::TextRecord& r, const std::string& text, const char* what,
                        const SolutionChecks& checks) {
  std::string error;
  auto c = FlagCondition::parse(text, &error, checks.flags);
  // Relies on fail() not returning, since the empty optional would be dereferenced next.
  if (!c) r.fail(std::string(what) + ": " + error);
  return std::move(*c);
}

std::string oneText(const lk::TextRecord& r) {
  // The verb is words[0], so one quoted text makes two words; the same text without quotes splits
  // into more and is refused.
  if (r.words.size() != 2 || !r.keys.empty()) r.fail(r.words[0] + " takes one text in double quotes");
  if (r.words[1].empty()) r.fail(r.words[0] + " is empty");
  return r.words[1];
}

SolutionStep readStep(const lk::TextRecord& r, const SolutionChecks& checks) {
  if (r.words.size() != 2) r.fail("a step is written 'step NAME view=VIEW done=EXPR title=TEXT'");
  SolutionStep step;
  step.name = r.words[1];
  step.file = r.file;
  step.line = r.line;
  for (const auto& [key, value] : r.keys) {
    if (key == "view") {
      step.view = value;
    } else if (key == "title") {
      step.title = value;
    } else if (key == "clue") {
      if (value != "true" && value != "false") r.fail("clue is true or false, not '" + value + "'");
      step.clue = value == "true";
    } else if (key != "done") {
      r.fail("a step has no key '" + key + "'");
    }
  }
  // The loop lets done pass unread; looking it up here also catches a step that lacks it.
  const std::string* done = r.key("done");
  if (!done) r.fail("step " + step.name + " says nowhere when it is done (done=EXPR)");
  step.done = condition(r, *done, "done", checks);
  if (step.view.empty()) r.fail("step " + step.name + " has no view=");
  if (checks.viewExists && !checks.viewExists(step.view)) r.fail("the play screen has no view '" + step.view + "'");
  if (step.title.empty()) r.fail("step " + step.name + " has no title=");

  for (const lk::TextRecord& c : r.children) {
    // The conditional yields a temporary copy, which the reference keeps alive for the whole loop
    // body.
    const std::string& verb = c.words.empty() ? std::string() : c.words[0];
    if (verb == "needs") {
      if (c.words.size() < 2 || !c.keys.empty()) c.fail("needs takes the names of steps");
      // Several needs lines add up.
      step.needs.insert(step.needs.end(), c.words.begin() + 1, c.words.end());
    } else if (verb == "nudge") {
      step.nudge = oneText(c);
    } else if (verb == "stronger") {
      step.stronger = oneText(c);
    } else if (verb == "answer") {
      step.answer = oneText(c);
    } else if (verb == "do") {
      if (c.words.size() < 2) c.fail("do takes a play-script line");
      SolutionStep::Line line;
      line.script = scriptLine(c.words, 1);
      line.line = c.line;
      for (const auto& [key, value] : c.keys) {
        if (key != "if") c.fail("a do line has no key '" + key + "' (only if=EXPR)");
        line.when = condition(c, value, "if", checks);
      }
      // Checked here, while the child record is at hand, so bad script stops the load at its own
      // line and not later during play.
      if (checks.lineFault)
        if (std::string fault = checks.lineFault(line.script); !fault.empty()) c.fail(fault);
      step.action.push_back(std::move(line));
    } else {
      c.fail("a step holds needs, nudge, stronger, answer and do lines, not '" + verb + "'");
    }
    if (!c.children.empty()) c.children.front().fail("nothing stands under a " + verb + " line");
  }
  if (step.nudge.empty() || step.stronger.empty() || step.answer.empty())
    r.fail("step " + step.name + " needs all three hints: nudge, stronger and answer");
  if (step.action.empty()) r.fail("step " + step.name + " has no do lines");
  return step;
}

}  // namespace

Solution parseSolution(const std::string& text, const std::string& file, const SolutionChecks& checks) {
  Solution solution;
  // Must stay unchanged to the end of the function: where points into it, and records[i] matches
  // steps[i] because each record adds exactly one step.
  std::vector<lk::TextRecord> records = lk::parseRecords(text, file);
  std::map<std::string, const lk::TextRecord*> where;
  for (const lk::TextRecord& r : records) {
    if (r.words.empty() || r.words[0] != "step") r.fail("the solution holds only step lines");
    SolutionStep step = readStep(r, checks);
    if (where.count(step.name)) r.fail("step " + step.name + " is written twice");
    where[step.name] = &r;
    solution.steps.push_back(std::move(step));
  }
  // Runs after all steps are read, so a step may need one written further down. It also lets visit
  // dereference find() without a test.
  for (std::size_t i = 0; i < solution.steps.size(); ++i) {
    const SolutionStep& s = solution.steps[i];
    for (const std::string& need : s.needs) {
      if (!solution.find(need)) records[i].fail("step " + s.name + " needs '" + need + "', which is no step");
      if (need == s.name) records[i].fail("step " + s.name + " needs itself");
    }
  }
  // A step that needs itself through others could never open: depth-first, colouring the path.
  enum class Mark { None, OnPath, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::function<void(const SolutionStep&)> visit = [&](const SolutionStep& s) {
    Mark& m = marks[s.name];
    // A step reached again by another route was already followed to its end, so shared needs are
    // walked once.
    if (m == Mark::Done) return;
    if (m == Mark::OnPath) {
      std::string loop;
      // Starts at the repeated step and leaves out the way to it: entering at c, with c needing a,
      // a needing b and b needing a, prints a -> b -> a.
      for (auto it = std::find(path.begin(), path.end(), s.name); it != path.end(); ++it) loop += *it + " -> ";
      where[s.name]->fail("step " + s.name + " needs itself through others: " + loop + s.name);
    }
    m = Mark::OnPath;
    path.push_back(s.name);
    for (const std::string& need : s.needs) visit(*solution.find(need));
    path.pop_back();
    marks[s.name] = Mark::Done;
  };
  for (const SolutionStep& s : solution.steps) visit(s);
  return solution;
}

Solution loadSolution(const std::filesystem::path& path, const SolutionChecks& checks) {
  // The path doubles as the file name shown in faults.
  return parseSolution(lk::readAssetText(path, kMaxFileBytes), path.string(), checks);
}
