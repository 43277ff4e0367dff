/*
 * Plays scripts of one command per line against a running game. parseScript() checks the whole
 * text against a table of verbs before anything runs, so a bad line stops the script at the
 * outset; run() then looks each verb up again and calls its handler. Handlers turn dotted paths
 * into display objects, look for a point where a finger would really meet them, and drive the
 * target's pointer, keys and clock. A failure travels as a thrown Failure to run(), which prints
 * file and line and returns 1. Counts of sounds and addresses already looked at, and the line of
 * an unexpected exit, carry over from command to command.
 */
#include "script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "text_box.h"

namespace lk {

namespace {

constexpr int kMoveSteps = 8;  // pointer moves go in this many steps, a frame apart

// Needs '#' and exactly six hex digits, in either case. A shorter form such as #fff is refused,
// and so starts a comment in splitWords().
bool isHexColour(std::string_view w) {
  if (w.size() != 7 || w[0] != '#') return false;
  return std::all_of(w.begin() + 1, w.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Splits a line into words; "quoted words" keep their spaces. A word starting with '#' starts a
// comment, unless it is a colour (#RRGGBB). `starts` gets each word's offset in the line.
std::optional<std::vector<std::string>> splitWords(const std::string& line, std::vector<size_t>* starts,
                                                   size_t* end, std::string* error) {
  std::vector<std::string> words;
  size_t i = 0;
  *end = line.size();
  while (i < line.size()) {
    // The cast matters: isspace() is undefined for negative values, which bytes above 127 (UTF-8
    // text) become where char is signed.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // For a quoted word this is the offset of the opening quote, so a text cut from the line later
    // still has its quotes.
    size_t start = i;
    std::string word;
    if (line[i] == '"') {
      // There is no escape character, so a quoted word cannot hold a quote itself.
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "unterminated quote";
        return std::nullopt;
      }
      word = line.substr(i + 1, close - i - 1);
      // The word ends at its closing quote even when no space follows: "a"b gives the two words a
      // and b.
      i = close + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
      // Only an unquoted word can start a comment, and only by its first character: a#b stays one
      // word. The word has at least one character here, since line[i] was neither space nor quote.
      if (word[0] == '#' && !isHexColour(word)) {
        *end = start;
        // The comment's start becomes the end of the usable line. For `caption hello  # note` it
        // is 15, and the trimming below takes it back to 13, just after hello.
        break;
      }
    }
    // Words and offsets are pushed together, so starts[k] belongs to words[k]; parseScript()
    // indexes one by the other.
    words.push_back(std::move(word));
    starts->push_back(start);
  }
  while (*end > 0 && std::isspace(static_cast<unsigned char>(line[*end - 1]))) --(*end);
  return words;
}

// Reads the whole word as a number or gives nothing: 1e3 is 1000, while 12px is refused because
// strtod stops at the p. A value too large for a double comes back infinite and is refused too.
std::optional<double> number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* endp = nullptr;
  double v = std::strtod(s.c_str(), &endp);
  if (*endp != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool isNumber(const std::string& s) {
  return number(s).has_value();
}

// A target is a PATH or two numbers.
bool isTarget(const std::vector<std::string>& a, size_t from, size_t count) {
  // A word that reads as a number is not taken for a path, so a child named 12 has to be written
  // with its parent, as in root.12.
  if (count == 1) return !isNumber(a[from]);
  if (count == 2) return isNumber(a[from]) && isNumber(a[from + 1]);
  return false;
}

// The check of a command whose words are one target.
std::string oneTarget(const std::string& verb, const std::vector<std::string>& a) {
  return isTarget(a, 0, a.size()) ? std::string() : verb + " takes a PATH or X Y";
}

// Empty means the word is allowed, the convention of the checks here. Otherwise the choices are
// listed as a sentence: for two, "app is activate or deactivate"; for more, commas stand before
// all but the last.
std::string oneOf(const std::string& what, const std::string& word, std::initializer_list<const char*> allowed) {
  std::string list;
  size_t i = 0;
  for (const char* w : allowed) {
    if (word == w) return {};
    list += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + std::string(w);
    ++i;
  }
  return what + " is " + list;
}

std::string quoteText(const std::string& s) {
  return "\"" + s + "\"";
}

std::string joinWords(const std::vector<std::string>& v, const char* separator = " ") {
  std::string s;
  for (auto& w : v) s += (s.empty() ? "" : separator) + w;
  return s;
}

// One invisible ancestor is enough to hide the object. Being on the stage is a separate question,
// so callers that need both ask onStage() as well.
bool shown(const DisplayObject* o) {
  for (; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}

}  // namespace

// --- the language ----------------------------------------------------------------------------------

ScriptLanguage::ScriptLanguage(const GameSetup& game) : verbs_(ScriptRunner::builtInVerbs()) {
  // Game commands join the same list they are checked against, so two game commands with one name
  // clash just as one with a built-in does.
  for (const GameScriptCommand& command : game.scriptCommands) {
    if (find(command.verb)) {
      // A constructor has no result to return, so the clash is kept and parseScript() refuses
      // scripts while it is set. With several clashes the last one is reported.
      fault_ = "the game's command '" + command.verb + "' is already a command of the runner";
      continue;
    }
    verbs_.push_back(ScriptRunner::gameVerb(command));
  }
}

// The pointer leads into verbs_, so it is good only as long as this language lives and its list
// does not grow.
const ScriptVerb* ScriptLanguage::find(const std::string& verb) const {
  for (const ScriptVerb& v : verbs_)
    if (v.verb == verb) return &v;
  return nullptr;
}

const ScriptVerb* ScriptLanguage::find(const std::vector<std::string>& words, size_t* verbWords,
                                       std::string* error) const {
  // Two words are tried before one, so a two-word command wins over a one-word command with the
  // same beginning. The words must not be empty; parseScript() skips blank lines before coming
  // here.
  if (words.size() >= 2) {
    if (const ScriptVerb* v = find(words[0] + " " + words[1])) {
      *verbWords = 2;
      return v;
    }
  }
  if (const ScriptVerb* v = find(words[0])) {
    *verbWords = 1;
    return v;
  }
  // A first word that only starts two-word commands: say which second words it takes.
  std::vector<std::string> seconds;
  // The space is part of the comparison, so a verb that merely begins with the same letters does
  // not count. For "expect", the verb "expect screen" gives "screen".
  for (const ScriptVerb& v : verbs_)
    if (v.verb.size() > words[0].size() && v.verb.compare(0, words[0].size() + 1, words[0] + " ") == 0)
      seconds.push_back(v.verb.substr(words[0].size() + 1));
  if (seconds.empty()) {
    *error = "unknown command '" + words[0] + "'";
  } else if (words.size() < 2) {
    *error = words[0] + " takes one of: " + joinWords(seconds, ", ");
  } else {
    *error = "unknown command '" + words[0] + " " + words[1] + "'; " + words[0] +
             " takes one of: " + joinWords(seconds, ", ");
  }
  return nullptr;
}

// Stops at the first fault and then returns nothing, not the commands read so far. `error` may be
// null when the caller does not want the reason.
std::optional<Script> parseScript(const std::string& text, const std::string& file, const ScriptLanguage& language,
                                  std::string* error) {
  Script script;
  script.file = file;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // lineNo is captured by reference, so the message carries the line being read at the moment of
  // the fault.
  auto fault = [&](const std::string& msg) {
    if (error) *error = file + ":" + std::to_string(lineNo) + ": " + msg;
    return std::nullopt;
  };
  if (!language.fault().empty()) return fault(language.fault());
  while (std::getline(in, line)) {
    ++lineNo;
    // The file is read in binary, so lines ending in CR LF still have their CR here; it would
    // otherwise stay on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<size_t> starts;
    size_t end = 0;
    std::string why;
    auto words = splitWords(line, &starts, &end, &why);
    if (!words) return fault(why);
    if (words->empty()) continue;
    size_t verbWords = 0;
    const ScriptVerb* verb = language.find(*words, &verbWords, &why);
    if (!verb) return fault(why);
    ScriptCommand c;
    c.line = lineNo;
    // The table's spelling is stored, not the script's: "expect   exit" becomes "expect exit",
    // which run() and checkNoUnexpectedExit() compare exactly.
    c.verb = verb->verb;
    c.args.assign(words->begin() + static_cast<std::ptrdiff_t>(verbWords), words->end());
    // The count is tested before verb->check runs, so a check may index its first minArgs words
    // without looking at the size.
    if (c.args.size() < verb->minArgs || c.args.size() > verb->maxArgs)
      return fault("wrong number of words: " + verb->verb + " takes " + verb->usage);
    // A text keeps its spacing: everything from its first word to the end of the line (or a comment).
    if (verb->textFrom != ScriptVerb::kNoText && c.args.size() > verb->textFrom) {
      // textFrom counts from the first argument and starts from the first word of the line. For
      // "expect text" the verb is 2 words and textFrom is 1, so the text begins at starts[3],
      // after the path.
      size_t from = starts[verbWords + verb->textFrom];
      std::string rest = line.substr(from, end - from);
      // Quotes are dropped only when one pair encloses the whole text. In `"a" and "b"` the next
      // quote after the first is not the last character, so the text keeps all four.
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"' &&
          rest.find('"', 1) == rest.size() - 1)
        rest = rest.substr(1, rest.size() - 2);
      c.rest = rest;
    }
    // The check sees the split words, not c.rest, so it cannot judge the spacing of a text.
    if (verb->check) {
      if (std::string e = verb->check(c.args); !e.empty()) return fault(e);
    }
    script.commands.push_back(std::move(c));
  }
  return script;
}

std::optional<Script> loadScript(const std::string& path, const ScriptLanguage& language, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ":0: cannot read the script";
    return std::nullopt;
  }
  std::stringstream ss;
  // An empty file makes this insertion set the stream's fail bit, but str() still gives an empty
  // text, which parses to a script without commands.
  ss << in.rdbuf();
  return parseScript(ss.str(), path, language, error);
}

std::optional<std::vector<std::string>> ScriptTarget::soundsStarted() {
  // Backends that remember what they started answer; others cannot.
  SoundBackend& backend = runtime().sound().backend();
  // An empty list means that nothing has started; no list at all means that this backend cannot
  // tell, which freshSounds() turns into a failure.
  if (auto* rec = dynamic_cast<RecordingSound*>(&backend)) {
    std::vector<std::string> names;
    for (auto& s : rec->starts()) names.push_back(s.name);
    return names;
  }
  if (auto* rec = dynamic_cast<SoundRecorder*>(&backend)) return rec->started();
  return std::nullopt;
}

// --- the runner ------------------------------------------------------------------------------------

ScriptRunner::ScriptRunner(ScriptTarget& target, const GameSetup& game, std::ostream& err)
    : target_(target), game_(game), err_(err), language_(game) {}

// Returns 0 when the commands all passed, 1 at the first failure, or 128 plus the signal number
// when the target was stopped. The counts of seen sounds and addresses are not reset here.
int ScriptRunner::run(const Script& script) {
  file_ = script.file;
  for (const ScriptCommand& c : script.commands) {
    line_ = c.line;
    try {
      // Tested before the command acts, so a script that goes on after an unexpected exit fails
      // without touching the game further.
      checkNoUnexpectedExit(c);
      const ScriptVerb* verb = language_.find(c.verb);
      if (!verb) fail("unknown command '" + c.verb + "'");
      verb->run(*this, c);
      // Asked before the faults, so a stop by signal is reported as such even if the game also met
      // a fault. The result follows the shell's convention: signal 2 gives 130.
      if (int signal = target_.stopSignal()) {
        err_ << file_ << ":" << c.line << ": stopped by signal " << signal << "\n";
        return 128 + signal;
      }
      // Catches faults the handler did not check for itself, such as those from the release that
      // ends a tap.
      checkFaults("");
      // Only the first such line is kept, so the later message points at the command after which
      // the exit was first seen. An exit with code 0 counts too, since the test is for a code
      // being there.
      if (!exitExpected_ && !unexpectedExitLine_ && target_.runtime().app().exitCode())
        unexpectedExitLine_ = c.line;
    } catch (const Failure& f) {
      err_ << file_ << ":" << c.line << ": " << f.message << "\n";
      return 1;
    }
  }
  return 0;
}

// An exit that nothing expected would otherwise go unseen behind the commands that follow it (and a
// later `expect exit` would take it for its own).
void ScriptRunner::checkNoUnexpectedExit(const ScriptCommand& c) {
  // "expect exit none" passes here as well, and its own handler then fails with the line kept in
  // unexpectedExitLine_.
  if (!unexpectedExitLine_ || c.verb == "expect exit") return;
  fail("the game asked to exit with " + std::to_string(*target_.runtime().app().exitCode()) + " at line " +
       std::to_string(unexpectedExitLine_) + ", and no expect exit followed");
}

// Never returns, and callers rely on that: they use a pointer right after testing it and calling
// this. The message needs no position, because run() puts file and line before it.
void ScriptRunner::fail(std::string message) {
  throw Failure{std::move(message)};
}

// `when` is appended straight after the word "fault", so it is either empty or starts with a
// space, like " on the press".
void ScriptRunner::checkFaults(const std::string& when) {
  auto faults = target_.runtime().takeFaults();
  if (faults.empty()) return;
  std::string msg = "the game met a fault" + when + ": " + faults.front();
  for (size_t i = 1; i < faults.size(); ++i) msg += "; " + faults[i];
  fail(msg);
}

// Advances by what is left until the next tick, not by a fixed frame length, so it still meets the
// tick after a wait that ended between two.
void ScriptRunner::tick() {
  target_.advance(target_.runtime().msToNextTick());
}

// Null when there is no root, or when the named clip is not under it at the moment. It is looked
// up anew each time because the game may replace the clip.
DisplayObject* ScriptRunner::scriptRoot() {
  Clip* root = target_.runtime().root();
  if (!root || game_.scriptRoot.empty()) return root;
  return root->descendant(game_.scriptRoot);
}

std::string ScriptRunner::scriptRootName() const {
  return game_.scriptRoot.empty() ? std::string("root") : game_.scriptRoot;
}

Clip* ScriptRunner::probe(const std::string& path, const std::string& what) {
  if (path.empty()) fail("the game names no clip for expect " + what);
  Clip* root = target_.runtime().root();
  if (!root) fail("the game has no root clip");
  // The path is taken from the root, not from the script root. A missing object and one that is
  // not a clip both end as null, and so share one message.
  auto* clip = dynamic_cast<Clip*>(root->descendant(path));
  if (!clip) fail("expected a " + what + ", but root." + path + " is not shown");
  return clip;
}

// Returns null with the reason in `why` and does not throw, which lets "expect missing" treat an
// absent object as success; need() is the throwing form.
DisplayObject* ScriptRunner::resolve(const std::string& path, std::string* why) {
  Clip* root = target_.runtime().root();
  if (!root) {
    *why = "the game has no root clip";
    return nullptr;
  }
  std::vector<std::string> parts;
  std::stringstream ss(path);
  // An empty path gives no parts and so means the script root itself, and a trailing dot is
  // ignored. The empty part in a..b is kept and refused below.
  for (std::string part; std::getline(ss, part, '.');) parts.push_back(part);
  DisplayObject* at;
  std::string atName;
  size_t i = 0;
  if (!parts.empty() && parts[0] == "root") {
    at = root;
    atName = "root";
    i = 1;
  } else if (!parts.empty() && parts[0] == "stage") {
    // Dialogs stand on the stage beside the root.
    at = &target_.runtime().stage();
    atName = "stage";
    i = 1;
  } else {
    // Paths start at the script root unless the first part is root or stage. A child of the script
    // root with one of those two names therefore needs a longer path.
    at = scriptRoot();
    atName = scriptRootName();
    if (!at) {
      *why = "the root has no " + atName;
      return nullptr;
    }
  }
  for (; i < parts.size(); ++i) {
    // atName has grown with each part found, so the message names the deepest object reached: for
    // root.menu.ok without an ok, "there is no 'ok' in root.menu".
    DisplayObject* next = parts[i].empty() ? nullptr : at->child(parts[i]);
    if (!next) {
      *why = "there is no '" + parts[i] + "' in " + atName;
      return nullptr;
    }
    at = next;
    atName += "." + parts[i];
  }
  return at;
}

DisplayObject* ScriptRunner::need(const std::string& path) {
  std::string why;
  DisplayObject* o = resolve(path, &why);
  if (!o) fail("unknown path " + path + ": " + why);
  return o;
}

Clip* ScriptRunner::clipAt(const std::string& path) {
  auto* clip = dynamic_cast<Clip*>(need(path));
  if (!clip) fail(path + " is not a clip");
  return clip;
}

// The way back from an object to a path that resolve() would take, for messages. Under the script
// root the path has no prefix; elsewhere it begins with root or stage.
std::string ScriptRunner::pathOf(const DisplayObject* o) {
  if (!o) return "the stage";
  // May be null; then nothing equals it, and the walk goes on up to the root or the stage.
  DisplayObject* top = scriptRoot();
  std::vector<std::string> names;
  for (const DisplayObject* p = o; p; p = p->parent()) {
    // Tested before the root, so when the script root is the root itself its children are named
    // without a "root." in front.
    if (p == top) break;
    if (p == target_.runtime().root()) {
      names.push_back("root");
      break;
    }
    if (p == &target_.runtime().stage()) {
      names.push_back("stage");
      break;
    }
    names.push_back(p->name().empty() ? "(unnamed)" : p->name());
  }
  std::string out;
  // The names were gathered from the object upwards, so they are joined in reverse.
  for (auto it = names.rbegin(); it != names.rend(); ++it) out += (out.empty() ? "" : ".") + *it;
  return out.empty() ? scriptRootName() : out;
}

std::string ScriptRunner::describeClip(const Clip* clip) {
  const ClassInfo* info = clip->classInfo();
  return pathOf(clip) + " (" + (info ? info->name : "a plain clip") + ")";
}

// Splits at the last dot: menu.score is the field score of the clip menu. A name without a dot
// belongs to the script root.
std::pair<Clip*, std::string> ScriptRunner::fieldOwner(const std::string& dotted) {
  size_t dot = dotted.rfind('.');
  DisplayObject* o;
  std::string name;
  if (dot == std::string::npos) {
    o = scriptRoot();
    if (!o) fail("the root has no " + scriptRootName());
    name = dotted;
  } else {
    o = need(dotted.substr(0, dot));
    name = dotted.substr(dot + 1);
  }
  auto* clip = dynamic_cast<Clip*>(o);
  if (!clip) fail(pathOf(o) + " is not a clip");
  return {clip, name};
}

void ScriptRunner::compare(const std::string& subject, const std::string& expected, const std::string& found) {
  if (std::string miss = expectationFault(subject, expected, found); !miss.empty()) fail(miss);
}

// Gives the sounds started since the last sound expectation and marks them all as seen. With 5
// started and 3 seen it returns the last two, and a second call straight after returns none.
std::vector<std::string> ScriptRunner::freshSounds() {
  auto started = target_.soundsStarted();
  if (!started) fail("this host does not record sounds");
  // min() keeps the start inside the list should it be shorter than at the last look.
  std::vector<std::string> fresh(started->begin() + static_cast<std::ptrdiff_t>(std::min(soundsSeen_, started->size())),
                                 started->end());
  soundsSeen_ = started->size();
  return fresh;
}

// Works like freshSounds(), but "expect browser" hands back the addresses that come after its
// match.
std::vector<std::string> ScriptRunner::freshUrls() {
  const auto& opened = target_.runtime().app().openedUrls();
  std::vector<std::string> fresh(opened.begin() + static_cast<std::ptrdiff_t>(std::min(urlsSeen_, opened.size())),
                                 opened.end());
  urlsSeen_ = opened.size();
  return fresh;
}

// Finds a stage point where a finger would reach `obj`. The result holds either a point or a
// reason, plus the covering object when something else lies on top.
ScriptRunner::Reach ScriptRunner::reach(DisplayObject* obj, const std::string& path) {
  Runtime& rt = target_.runtime();
  auto none = [&](std::string why, DisplayObject* cover = nullptr) {
    return Reach{std::nullopt, "cannot reach " + path + ": " + why, cover};
  };
  if (!obj->onStage()) return none("it is not on the stage");
  if (!shown(obj)) return none("it is hidden");
  Rect b = obj->stageBounds();
  Rect stage{0, 0, rt.stage().pixelWidth(), rt.stage().pixelHeight()};
  Rect area = b.intersection(stage);
  if (area.isEmpty()) return none("it lies outside the stage");
  // Only what the clipping of its ancestors (and its own) leaves can take a finger.
  for (const DisplayObject* a = obj; a; a = a->parent()) {
    if (!a->clipRect()) continue;
    // Clip rectangles are in each object's own coordinates, so each is mapped to the stage before
    // it narrows the area.
    area = area.intersection(a->fullMatrix().mapRect(*a->clipRect()));
    if (area.isEmpty()) return none("it is clipped away");
  }
  // The object that receives the finger: the object itself, or for a picture or a text its nearest
  // interactive ancestor.
  DisplayObject* receiver = obj;
  while (receiver && !receiver->interactive()) receiver = receiver->parent();
  // A window delivers the finger at a whole pixel, so the point chosen is one: a point a fraction inside
  // an edge would land outside it there.
  auto whole = [](Point p) { return Point{std::round(p.x), std::round(p.y)}; };
  // A point counts when what the finger meets is part of `obj` and what receives the input is part
  // of it too, or is its nearest interactive ancestor. So a label inside a button can be tapped
  // although the button gets the press.
  auto hits = [&](Point p, DisplayObject** got) {
    DisplayObject* leaf = nullptr;
    DisplayObject* target = rt.objectUnder(p, &leaf);
    *got = leaf ? leaf : target;
    if (!target || !leaf || !obj->contains(leaf)) return false;
    return obj->contains(target) || target == receiver;
  };
  DisplayObject* atCentre = nullptr;
  // The centre is tried first because it is the natural place to tap. Half pixels round away from
  // zero: an area from 10 with width 25 has its centre at 22.5 and is tried at 23.
  Point centre = whole({area.x + area.width / 2, area.y + area.height / 2});
  if (hits(centre, &atCentre)) return {centre, {}, nullptr};
  // Search the object's area, coarse to fine, for a point where the finger meets it.
  for (int n : {5, 17, 49}) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        // Points are the middles of n by n cells: a width of 100 with n = 5 gives 10, 30, 50, 70
        // and 90. A vain search costs 25 + 289 + 2401 probes, so the fine grid is left for last.
        Point p = whole({area.x + area.width * (i + 0.5) / n, area.y + area.height * (j + 0.5) / n});
        DisplayObject* got = nullptr;
        if (hits(p, &got)) return {p, {}, nullptr};
      }
    }
  }
  // No point was found; the centre is asked once more, only to choose the reason to report.
  DisplayObject* leaf = nullptr;
  DisplayObject* target = rt.objectUnder(centre, &leaf);
  // The finger meets a part of the object, yet the input goes to something outside it.
  if (target && obj->contains(target) == false && leaf && obj->contains(leaf))
    return none("its input is switched off (a finger there reaches " + pathOf(target) + ")");
  // The cover handed back is what receives the finger, which may be null; takePoint() climbs from
  // it to find the pile to move.
  if (leaf && !obj->contains(leaf))
    return none("it is covered (a finger at its centre meets " + pathOf(leaf) + ")", target);
  return none("no part of it takes a finger (input switched off, clipped away or empty)");
}

Point ScriptRunner::tapPoint(const std::string& path) {
  Reach r = reach(need(path), path);
  if (!r.at) fail(r.why);
  return *r.at;
}

// Like tapPoint(), but clears the way first when a sibling lies on the object. It may therefore
// change the layout, and positions read before the call may be out of date.
Point ScriptRunner::takePoint(const std::string& path) {
  DisplayObject* obj = need(path);
  constexpr int kMostSlides = 8;
  for (int slides = 0;; ++slides) {
    Reach r = reach(obj, path);
    if (r.at) return *r.at;
    // Only a sibling lying on it (or what such a sibling holds) is slid aside: a dialog or a bar over
    // PATH is not the player's to move.
    DisplayObject* pile = r.cover;
    while (pile && pile->parent() != obj->parent()) pile = pile->parent();
    // The tests go from cheap to costly, and slideAside() comes last because it really drags.
    // After at most eight slides the latest reason is reported.
    if (!pile || pile == obj || slides >= kMostSlides || !slideAside(*pile, *obj)) fail(r.why);
  }
}

// Drags `pile` by the shortest way that takes its box off `under`'s, trying the other ways when the
// pile is held back (a drag held inside bounds). False when it cannot be taken or does not move.
bool ScriptRunner::slideAside(DisplayObject& pile, const DisplayObject& under) {
  Runtime& rt = target_.runtime();
  const Rect stage{0, 0, rt.stage().pixelWidth(), rt.stage().pixelHeight()};
  // Read once, as the object underneath is not what gets dragged; the pile's own box is read again
  // on each pass.
  const Rect below = under.stageBounds();
  bool moved = false;
  for (int way = 0; way < 4; ++way) {
    // The grip is looked for again on each pass, since an earlier try may have left the pile
    // elsewhere.
    Reach grip = reach(&pile, pathOf(&pile));
    if (!grip.at) return moved;
    const Rect c = pile.stageBounds();
    // Left, right, up and down, each ending one pixel clear. With the object from 100 to 150 and
    // the pile from 120 to 170, left is 100 - 170 - 1 = -71 and right is 150 - 120 + 1 = 31, so
    // right is tried first.
    std::vector<Point> shifts{{below.x - c.right() - 1, 0},
                              {below.right() - c.x + 1, 0},
                              {0, below.y - c.bottom() - 1},
                              {0, below.bottom() - c.y + 1}};
    std::stable_sort(shifts.begin(), shifts.end(), [](Point a, Point b) {
      // One of the two parts is zero in each shift, so the sum is its length. The sort is stable,
      // so equal lengths keep the order left, right, up, down.
      return std::abs(a.x) + std::abs(a.y) < std::abs(b.x) + std::abs(b.y);
    });
    // Each try takes the next shortest way whose end the finger can reach on the stage.
    std::vector<Point> open;
    for (Point d : shifts) {
      Point to{std::round(grip.at->x + d.x), std::round(grip.at->y + d.y)};
      if (stage.contains(to)) open.push_back(d);
    }
    // The list is built again from the pile's new place on each pass, and `way` then picks a later
    // entry of it.
    if (static_cast<size_t>(way) >= open.size()) return moved;
    Point to{std::round(grip.at->x + open[way].x), std::round(grip.at->y + open[way].y)};
    target_.pointerDown(grip.at->x, grip.at->y);
    checkFaults(" on the press");
    // The game gets a tick with the finger down before the first move, as in drag and carry.
    tick();
    moveTo(to);
    target_.pointerUp(to.x, to.y);
    checkFaults(" on the release");
    const Rect after = pile.stageBounds();
    // A pile that was held back part of the way still counts as moved: the shift may have bared
    // enough of the object, and takePoint() looks again.
    moved = moved || after.x != c.x || after.y != c.y;
    if (!after.intersects(below)) return true;
  }
  return moved;
}

Point ScriptRunner::pointOf(const std::vector<std::string>& args, size_t from, bool mustHit) {
  // Two numbers are used as they stand, with no test of what lies there. Further words may follow,
  // as in a drag, so only the pair at `from` is looked at.
  if (from + 1 < args.size() && isNumber(args[from]) && isNumber(args[from + 1]))
    return {*number(args[from]), *number(args[from + 1])};
  // A press has to land on the object, so a reachable point is searched for. The end of a move
  // only needs a place, and takes the centre of the box even if it is covered.
  if (mustHit) return tapPoint(args[from]);
  DisplayObject* o = need(args[from]);
  Rect b = o->stageBounds();
  return {b.x + b.width / 2, b.y + b.height / 2};
}

// Starts from wherever the pointer is now, so a press must come first if the move is to be a drag.
void ScriptRunner::moveTo(Point to) {
  Runtime& rt = target_.runtime();
  Point from = rt.pointer();
  for (int i = 1; i <= kMoveSteps; ++i) {
    // Runs from 1/8 to 1, so from 0 to 80 the pointer goes to 10, 20 and on to 80; the start
    // itself is not sent again.
    double t = static_cast<double>(i) / kMoveSteps;
    target_.pointerMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    checkFaults(" while moving");
    // Faults raised by this tick show up at the next step's check, or for the last step at the
    // caller's.
    tick();
  }
}

// --- the commands ----------------------------------------------------------------------------------

std::vector<ScriptVerb> ScriptRunner::builtInVerbs() {
  using Args = const std::vector<std::string>&;
  using R = ScriptRunner&;
  using C = const ScriptCommand&;
  // Stands for "as many as you like", but it is a real limit: a text of more than 99 words is
  // refused by the count in parseScript().
  constexpr size_t kMany = 99;
  auto targetCheck = [](std::string verb) { return [verb](Args a) { return oneTarget(verb, a); }; };
  return {
      {"tap", "a PATH or X Y", 1, 2, ScriptVerb::kNoText, targetCheck("tap"),
       [](R r, C c) {
         Point p = r.pointOf(c.args, 0, true);
         // Press and release follow each other with no tick between them, so no game time passes
         // during a tap.
         r.target_.pointerDown(p.x, p.y);
         r.checkFaults(" on the press");
         r.target_.pointerUp(p.x, p.y);
       }},
      {"press", "a PATH or X Y", 1, 2, ScriptVerb::kNoText, targetCheck("press"),
       [](R r, C c) {
         Point p = r.pointOf(c.args, 0, true);
         // The finger stays down after this command, for the move and release that follow.
         r.target_.pointerDown(p.x, p.y);
       }},
      {"move", "a PATH or X Y", 1, 2, ScriptVerb::kNoText, targetCheck("move"),
       [](R r, C c) { r.moveTo(r.pointOf(c.args, 0, false)); }},
      {"release", "nothing", 0, 0, ScriptVerb::kNoText, nullptr,
       [](R r, C) {
         Point at = r.target_.runtime().pointer();
         r.target_.pointerUp(at.x, at.y);
       }},
      {"drag", "a PATH or X Y, then a PATH or X Y", 2, 4, ScriptVerb::kNoText,
       [](Args a) {
         // Tries the split after one word and after two, which covers all four forms. In "10 20
         // bin" the first split fails, because 10 alone is no target, and the second holds.
         for (size_t first : {size_t(1), size_t(2)})
           if (first < a.size() && isTarget(a, 0, first) && isTarget(a, first, a.size() - first)) return std::string();
         return std::string("drag takes a PATH or X Y, then a PATH or X Y");
       },
       [](R r, C c) {
         // The check has passed, so a number in front means that the first target took two words.
         size_t second = isNumber(c.args[0]) ? 2 : 1;
         Point from = r.pointOf(c.args, 0, true);
         // Both ends are fixed before the press, which may itself move or hide things.
         Point to = r.pointOf(c.args, second, false);
         r.target_.pointerDown(from.x, from.y);
         r.checkFaults(" on the press");
         r.tick();
         r.moveTo(to);
         r.target_.pointerUp(to.x, to.y);
       }},
      // A drag that keeps the grab: the finger takes PATH wherever it can (sliding aside first what lies
      // on all of it among its siblings) and lets go where PATH's centre lies on TO's centre.
      {"carry", "PATH TO", 2, 2, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         // Must come before the boxes are read, because it may drag other objects aside and the
         // game may answer by moving things.
         Point from = r.takePoint(c.args[0]);
         Rect b = r.need(c.args[0])->stageBounds();
         Rect t = r.need(c.args[1])->stageBounds();
         // Shifts the grip by the distance between the two centres. Taken at (12,12), with its
         // centre at (20,20) and the goal's at (100,50), the object is let go at (92,42).
         Point to{from.x + (t.x + t.width / 2) - (b.x + b.width / 2),
                  from.y + (t.y + t.height / 2) - (b.y + b.height / 2)};
         r.target_.pointerDown(from.x, from.y);
         r.checkFaults(" on the press");
         r.tick();
         r.moveTo(to);
         r.target_.pointerUp(to.x, to.y);
       }},
      {"swipe", "left|right|up|down [PIXELS]", 1, 2, ScriptVerb::kNoText,
       [](Args a) {
         if (std::string e = oneOf("swipe", a[0], {"left", "right", "up", "down"}); !e.empty()) return e;
         if (a.size() == 2 && (!isNumber(a[1]) || *number(a[1]) <= 0))
           return std::string("swipe length must be a positive number");
         return std::string();
       },
       [](R r, C c) {
         Runtime& rt = r.target_.runtime();
         double length = c.args.size() == 2 ? *number(c.args[1]) : 300;
         Point centre{rt.stage().pixelWidth() / 2, rt.stage().pixelHeight() / 2};
         const std::string& d = c.args[0];
         Point dir{d == "left" ? -1.0 : d == "right" ? 1.0 : 0.0, d == "up" ? -1.0 : d == "down" ? 1.0 : 0.0};
         // The stroke is centred on the stage: on a width of 800, "swipe right" with its default
         // 300 goes from 250 to 550. The length is not fitted to the stage.
         Point from{centre.x - dir.x * length / 2, centre.y - dir.y * length / 2};
         Point to{centre.x + dir.x * length / 2, centre.y + dir.y * length / 2};
         r.target_.pointerDown(from.x, from.y);
         r.checkFaults(" on the touch");
         r.moveTo(to);
         r.target_.pointerUp(to.x, to.y);
       }},
      {"type", "a TEXT", 1, kMany, 0, nullptr,
       [](R r, C c) {
         // Without this test the command would pass with nothing to receive the text.
         if (!r.target_.runtime().focus())
           r.fail("cannot type " + quoteText(c.rest) + ": no input field has the focus");
         r.target_.typeText(c.rest);
       }},
      {"key", "back, menu, search, backspace, left, right or down", 1, 1, ScriptVerb::kNoText,
       [](Args a) { return oneOf("key", a[0], {"back", "menu", "search", "backspace", "left", "right", "down"}); },
       [](R r, C c) {
         const std::string& k = c.args[0];
         if (k == "backspace") return r.target_.backspace();
         // Backspace has left already and the check allows no other words, so the last arm can
         // only be search.
         r.target_.key(k == "back"    ? EventType::BackKey
                       : k == "menu"  ? EventType::MenuKey
                       : k == "left"  ? EventType::LeftKey
                       : k == "right" ? EventType::RightKey
                       : k == "down"  ? EventType::DownKey
                                      : EventType::SearchKey);
       }},
      {"app", "activate or deactivate", 1, 1, ScriptVerb::kNoText,
       [](Args a) { return oneOf("app", a[0], {"activate", "deactivate"}); },
       [](R r, C c) { r.target_.runtime().app().setActive(c.args[0] == "activate"); }},
      {"wait", "milliseconds", 1, 1, ScriptVerb::kNoText,
       [](Args a) {
         return isNumber(a[0]) && *number(a[0]) >= 0 ? std::string() : std::string("wait takes milliseconds");
       },
       [](R r, C c) { r.target_.advance(*number(c.args[0])); }},
      {"resize", "a width and a height", 2, 2, ScriptVerb::kNoText,
       [](Args a) {
         // The host's own limit on a stage side, as for --size: beyond it the size would not fit an int.
         auto side = [](const std::string& w) { return isNumber(w) && *number(w) >= 1 && *number(w) <= kMaxStageSide; };
         // Fractions pass the check and are cut by the cast in the handler: 640.5 becomes 640.
         return side(a[0]) && side(a[1])
                    ? std::string()
                    : "resize takes a width and a height from 1 to " + std::to_string(kMaxStageSide);
       },
       [](R r, C c) { r.target_.resize(static_cast<int>(*number(c.args[0])), static_cast<int>(*number(c.args[1]))); }},
      {"caption", "TEXT (none: no caption)", 0, kMany, 0, nullptr, [](R r, C c) { r.target_.caption(c.rest); }},
      {"chapter", "TITLE", 1, kMany, 0, nullptr, [](R r, C c) { r.target_.chapter(c.rest); }},
      {"shot", "FILE.png", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         std::string error;
         if (!r.target_.shot(c.args[0], &error)) r.fail("shot failed: " + error);
       }},
      {"call", "PATH.NAME", 1, 1, ScriptVerb::kNoText,
       [](Args a) {
         // Only an empty name or a trailing dot is refused. A name with no dot is allowed and is
         // looked up on the script root.
         return a[0].empty() || a[0].back() == '.' ? std::string("call takes PATH.NAME") : std::string();
       },
       [](R r, C c) {
         auto [owner, name] = r.fieldOwner(c.args[0]);
         const auto* call = exposedCall(owner, name);
         if (!call) r.fail(r.describeClip(owner) + " has no operation '" + name + "'");
         (*call)(*owner);
       }},

      {"expect screen", "a LABEL", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) { r.compare("screen", c.args[0], r.probe(r.game_.screenClip, "screen")->shownLabel()); }},
      {"expect view", "a LABEL", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) { r.compare("view", c.args[0], r.probe(r.game_.viewClip, "view")->shownLabel()); }},
      {"expect visible", "a PATH", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         DisplayObject* o = r.need(c.args[0]);
         if (!shown(o) || !o->onStage()) r.fail("expected " + c.args[0] + " visible, but it is hidden");
       }},
      {"expect hidden", "a PATH", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         // The object has to exist: an unknown path fails here too, and "expect missing" is the
         // command for that case.
         DisplayObject* o = r.need(c.args[0]);
         if (shown(o) && o->onStage()) r.fail("expected " + c.args[0] + " hidden, but it is visible");
       }},
      {"expect missing", "a PATH", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         std::string why;
         if (DisplayObject* o = r.resolve(c.args[0], &why))
           r.fail("expected " + c.args[0] + " missing, but it exists" + (shown(o) ? " and is shown" : ""));
       }},
      {"expect label", "PATH LABEL", 2, 2, ScriptVerb::kNoText, nullptr,
       [](R r, C c) { r.compare("label of " + c.args[0], c.args[1], r.clipAt(c.args[0])->shownLabel()); }},
      {"expect frame", "PATH N", 2, 2, ScriptVerb::kNoText,
       [](Args a) { return isNumber(a[1]) ? std::string() : std::string("expect frame takes PATH N"); },
       [](R r, C c) {
         r.compare("frame of " + c.args[0], c.args[1], std::to_string(r.clipAt(c.args[0])->shownFrame()));
       }},
      {"expect text", "PATH TEXT", 1, kMany, 1, nullptr,
       [](R r, C c) {
         auto* field = dynamic_cast<TextBox*>(r.need(c.args[0]));
         if (!field) r.fail(c.args[0] + " is not a text field");
         r.compare("text of " + c.args[0], c.rest, field->text());
       }},
      {"expect sound", "a NAME", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         // This uses up all the sounds started so far, not just the one named, so two sounds
         // started by one action cannot be checked with two lines.
         auto fresh = r.freshSounds();
         if (std::find(fresh.begin(), fresh.end(), c.args[0]) == fresh.end())
           r.fail("expected sound " + c.args[0] + " to start, " +
                  (fresh.empty() ? "but none did" : "but only these did: " + joinWords(fresh, ", ")));
       }},
      {"expect nosound", "nothing", 0, 0, ScriptVerb::kNoText, nullptr,
       [](R r, C) {
         auto fresh = r.freshSounds();
         if (!fresh.empty()) r.fail("expected no sound, but these started: " + joinWords(fresh, ", "));
       }},
      {"expect field", "NAME VALUE", 2, kMany, 1, nullptr,
       [](R r, C c) {
         auto [owner, name] = r.fieldOwner(c.args[0]);
         const auto* field = exposedField(owner, name);
         if (!field) r.fail(r.describeClip(owner) + " has no field '" + name + "'");
         ScriptValue value = (*field)(*owner);
         const std::string& want = c.rest;
         std::string subject = "field " + c.args[0];
         // Numbers are compared as numbers, so 5 and 5.0 agree; other kinds of value are compared
         // as text.
         if (auto* d = std::get_if<double>(&value)) {
           auto w = number(want);
           if (!w) r.fail(subject + " is a number, " + quoteText(want) + " is not");
           // The tolerance grows with the wanted value but is never below 1e-9: for 2000 it is
           // 0.000002. This absorbs rounding, so a sum of 0.1 and 0.2 matches 0.3.
           if (std::fabs(*w - *d) > 1e-9 * std::max(1.0, std::fabs(*w)))
             r.fail("expected " + subject + " " + want + ", found " + scriptValueText(value));
         } else {
           r.compare(subject, want, scriptValueText(value));
         }
       }},
      {"expect pixel", "X Y #RRGGBB [TOLERANCE]", 3, 4, ScriptVerb::kNoText,
       [](Args a) {
         bool ok = isNumber(a[0]) && isNumber(a[1]) && isHexColour(a[2]) && (a.size() == 3 || isNumber(a[3]));
         return ok ? std::string() : std::string("expect pixel takes X Y #RRGGBB [TOLERANCE]");
       },
       [](R r, C c) {
         const auto& a = c.args;
         int x = static_cast<int>(*number(a[0])), y = static_cast<int>(*number(a[1]));
         // Without the '#', the six digits read as one number with red in the highest of its three
         // bytes and blue in the lowest.
         uint32_t want = static_cast<uint32_t>(std::stoul(a[2].substr(1), nullptr, 16));
         int tolerance = a.size() > 3 ? static_cast<int>(*number(a[3])) : 0;
         std::string error;
         auto got = r.target_.pixel(x, y, &error);
         if (!got) r.fail("no pixel at " + a[0] + " " + a[1] + ": " + error);
         // The largest difference in one channel decides, not the sum: #102030 against #122130
         // differs by 2 and passes with a tolerance of 2.
         int worst = 0;
         for (int shift : {0, 8, 16})
           worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 0xFF) -
                                            static_cast<int>((*got >> shift) & 0xFF)));
         if (worst > tolerance) {
           // Room for '#', six digits and the closing zero.
           char found[8];
           std::snprintf(found, sizeof found, "#%06X", *got);
           r.fail("expected pixel " + a[0] + " " + a[1] + " " + a[2] + ", found " + found);
         }
       }},
      {"expect exit", "a CODE or none", 1, 1, ScriptVerb::kNoText,
       [](Args a) {
         return isNumber(a[0]) || a[0] == "none" ? std::string() : std::string("expect exit takes a CODE or none");
       },
       [](R r, C c) {
         auto code = r.target_.runtime().app().exitCode();
         if (c.args[0] == "none") {
           if (code)
             r.fail("expected no exit, but the game asked to exit with " + std::to_string(*code) +
                    (r.unexpectedExitLine_ ? " at line " + std::to_string(r.unexpectedExitLine_) : std::string()));
           return;
         }
         if (!code) r.fail("expected exit " + c.args[0] + ", but the game has not asked to exit");
         r.compare("exit code", c.args[0], std::to_string(*code));
         // Reached only after the code has matched. From here on run() no longer records exits,
         // and clearing the line lets the following commands go ahead.
         r.exitExpected_ = true;
         r.unexpectedExitLine_ = 0;
       }},
      {"expect browser", "an ADDRESS or none", 1, 1, ScriptVerb::kNoText, nullptr,
       [](R r, C c) {
         // Taking the list marks all of it as seen. With A, B and C opened, expecting B passes
         // over A and gives one address back, so C can still be expected next.
         auto fresh = r.freshUrls();
         std::string list = joinWords(fresh, ", ");
         if (c.args[0] == "none") {
           if (!fresh.empty()) r.fail("expected no address opened, but the browser got: " + list);
         } else if (auto it = std::find(fresh.begin(), fresh.end(), c.args[0]); it == fresh.end()) {
           r.fail("expected the browser to open " + c.args[0] + ", " +
                  (fresh.empty() ? "but it opened nothing" : "but it opened: " + list));
         } else {
           // The addresses after the match stay for the next expectation, so that lines check an order.
           r.unseeUrls(static_cast<size_t>(fresh.end() - it - 1));
         }
       }},
  };
}

ScriptVerb ScriptRunner::gameVerb(const GameScriptCommand& command) {
  ScriptVerb verb;
  verb.verb = command.verb;
  verb.usage = command.usage;
  verb.minArgs = command.minArgs;
  verb.maxArgs = command.maxArgs;
  verb.check = command.check;
  // The lambda keeps its own copy of the game's function, so the verb does not depend on `command`
  // staying alive.
  verb.run = [run = command.run](ScriptRunner& r, const ScriptCommand& c) {
    if (!run) r.fail(c.verb + " does nothing in this game");
    // The game's command reports failure by returning a text; an empty one means success.
    if (std::string e = run(r.target_.runtime(), c.args); !e.empty()) r.fail(e);
  };
  return verb;
}

// The runner is made before the script is read, because parsing needs its language, built-in verbs
// and the game's together. An unreadable or faulty script returns 1, the same as a failed command.
int runScriptFile(const std::string& path, ScriptTarget& target, const GameSetup& game, std::ostream& err) {
  ScriptRunner runner(target, game, err);
  std::string error;
  auto script = loadScript(path, runner.language(), &error);
  if (!script) {
    err << error << "\n";
    return 1;
  }
  return runner.run(*script);
}

}  // namespace lk
