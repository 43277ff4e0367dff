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
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    size_t start = i;
    std::string word;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "unterminated quote";
        return std::nullopt;
      }
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
      if (word[0] == '#' && !isHexColour(word)) {
        *end = start;
        break;
      }
    }
    words.push_back(std::move(word));
    starts->push_back(start);
  }
  while (*end > 0 && std::isspace(static_cast<unsigned char>(line[*end - 1]))) --(*end);
  return words;
}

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

// Argument shapes per command: how many words, and whether the rest of the line is one text.
struct Drawing {
  size_t minArgs, maxArgs;
  bool restIsText = false;  // the text after the fixed words is kept as written
  size_t fixedBeforeText = 0;
};

const std::map<std::string, Drawing, std::less<>>& commandShapes() {
  static const std::map<std::string, Drawing, std::less<>> shapes = {
      {"tap", {1, 2}},    {"press", {1, 2}},          {"move", {1, 2}}, {"release", {0, 0}}, {"drag", {2, 4}},
      {"swipe", {1, 2}},  {"type", {1, 99, true, 0}}, {"key", {1, 1}},  {"app", {1, 1}},     {"wait", {1, 1}},
      {"resize", {2, 2}}, {"shot", {1, 1}},           {"call", {1, 1}}, {"expect", {1, 99}},
  };
  return shapes;
}

std::string checkArgs(const ScriptCommand& c) {
  const auto& a = c.args;
  auto points = [&](size_t from, size_t count) {
    // A target is a PATH or two numbers.
    if (count == 1) return !isNumber(a[from]);
    if (count == 2) return isNumber(a[from]) && isNumber(a[from + 1]);
    return false;
  };
  const std::string& v = c.verb;
  if (v == "tap" || v == "press" || v == "move") {
    if (!points(0, a.size())) return v + " takes a PATH or X Y";
  } else if (v == "drag") {
    bool ok = false;
    for (size_t first : {size_t(1), size_t(2)})
      if (first < a.size() && points(0, first) && points(first, a.size() - first)) ok = true;
    if (!ok) return "drag takes a PATH or X Y, then a PATH or X Y";
  } else if (v == "swipe") {
    static const std::vector<std::string> dirs = {"left", "right", "up", "down"};
    if (std::find(dirs.begin(), dirs.end(), a[0]) == dirs.end()) return "swipe goes left, right, up or down";
    if (a.size() == 2 && (!isNumber(a[1]) || *number(a[1]) <= 0))
      return "swipe length must be a positive number";
  } else if (v == "key") {
    if (a[0] != "back" && a[0] != "menu" && a[0] != "search") return "key is back, menu or search";
  } else if (v == "app") {
    if (a[0] != "activate" && a[0] != "deactivate") return "app is activate or deactivate";
  } else if (v == "wait") {
    if (!isNumber(a[0]) || *number(a[0]) < 0) return "wait takes milliseconds";
  } else if (v == "resize") {
    if (!isNumber(a[0]) || !isNumber(a[1]) || *number(a[0]) < 1 || *number(a[1]) < 1)
      return "resize takes a width and a height";
  } else if (v == "call") {
    if (a[0].empty() || a[0].back() == '.') return "call takes PATH.NAME";
  } else if (v == "expect") {
    const std::string& what = a[0];
    size_t n = a.size() - 1;
    auto need = [&](size_t lo, size_t hi) { return n >= lo && n <= hi; };
    if (what == "screen" || what == "view") {
      if (!need(1, 1)) return "expect " + what + " takes a LABEL";
    } else if (what == "flag") {
      if (!need(2, 2) || (a[2] != "true" && a[2] != "false")) return "expect flag takes NAME true|false";
    } else if (what == "visible" || what == "hidden" || what == "missing") {
      if (!need(1, 1)) return "expect " + what + " takes a PATH";
    } else if (what == "label") {
      if (!need(2, 2)) return "expect label takes PATH LABEL";
    } else if (what == "frame") {
      if (!need(2, 2) || !isNumber(a[2])) return "expect frame takes PATH N";
    } else if (what == "text") {
      if (n < 1) return "expect text takes PATH TEXT";
    } else if (what == "inventory") {
      if (n < 1) return "expect inventory takes icon names or empty";
    } else if (what == "sound") {
      if (!need(1, 1)) return "expect sound takes a NAME";
    } else if (what == "nosound") {
      if (!need(0, 0)) return "expect nosound takes nothing";
    } else if (what == "field") {
      if (n < 2) return "expect field takes NAME VALUE";
    } else if (what == "pixel") {
      if (!need(3, 4) || !isNumber(a[1]) || !isNumber(a[2]) || !isHexColour(a[3]) ||
          (n == 4 && !isNumber(a[4])))
        return "expect pixel takes X Y #RRGGBB [TOLERANCE]";
    } else if (what == "exit") {
      if (!need(1, 1) || !isNumber(a[1])) return "expect exit takes a CODE";
    } else if (what == "browser") {
      if (!need(1, 1)) return "expect browser takes an ADDRESS or none";
    } else {
      return "unknown expectation '" + what + "'";
    }
  }
  return {};
}

std::string quoteText(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

std::optional<Script> parseScript(const std::string& text, const std::string& file, std::string* error) {
  Script script;
  script.file = file;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fault = [&](const std::string& msg) {
    if (error) *error = file + ":" + std::to_string(lineNo) + ": " + msg;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<size_t> starts;
    size_t end = 0;
    std::string why;
    auto words = splitWords(line, &starts, &end, &why);
    if (!words) return fault(why);
    if (words->empty()) continue;
    ScriptCommand c;
    c.line = lineNo;
    c.verb = (*words)[0];
    c.args.assign(words->begin() + 1, words->end());
    auto shape = commandShapes().find(c.verb);
    if (shape == commandShapes().end()) return fault("unknown command '" + c.verb + "'");
    if (c.args.size() < shape->second.minArgs || c.args.size() > shape->second.maxArgs)
      return fault("wrong number of words for " + c.verb);
    // Texts keep their spacing: `type` takes everything after it, `expect text PATH` and
    // `expect field NAME` everything after those words.
    size_t textWord = 0;
    if (c.verb == "type") textWord = 1;
    if (c.verb == "expect" && c.args.size() >= 3 && (c.args[0] == "text" || c.args[0] == "field"))
      textWord = 3;
    if (textWord) {
      std::string rest = line.substr(starts[textWord], end - starts[textWord]);
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"' &&
          rest.find('"', 1) == rest.size() - 1)
        rest = rest.substr(1, rest.size() - 2);
      c.rest = rest;
    }
    if (std::string e = checkArgs(c); !e.empty()) return fault(e);
    script.commands.push_back(std::move(c));
  }
  return script;
}

std::optional<Script> loadScript(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ":0: cannot read the script";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parseScript(ss.str(), path, error);
}

std::optional<std::vector<std::string>> ScriptTarget::soundsStarted() {
  // Backends that remember what they started answer; others cannot.
  SoundBackend& backend = runtime().sound().backend();
  if (auto* rec = dynamic_cast<RecordingSound*>(&backend)) {
    std::vector<std::string> names;
    for (auto& s : rec->starts()) names.push_back(s.name);
    return names;
  }
  if (auto* rec = dynamic_cast<SoundRecorder*>(&backend)) return rec->started();
  return std::nullopt;
}

int ScriptRunner::run(const Script& script) {
  file_ = script.file;
  for (const ScriptCommand& c : script.commands) {
    line_ = c.line;
    try {
      execute(c);
      checkFaults("");
    } catch (const Failure& f) {
      err_ << file_ << ":" << c.line << ": " << f.message << "\n";
      return 1;
    }
  }
  return 0;
}

void ScriptRunner::fail(std::string message) {
  throw Failure{std::move(message)};
}

void ScriptRunner::checkFaults(const std::string& when) {
  auto faults = target_.runtime().takeFaults();
  if (faults.empty()) return;
  std::string msg = "the game met a fault" + when + ": " + faults.front();
  for (size_t i = 1; i < faults.size(); ++i) msg += "; " + faults[i];
  fail(msg);
}

void ScriptRunner::tick() {
  target_.advance(target_.runtime().msToNextTick());
}

DisplayObject* ScriptRunner::screens() {
  Clip* root = target_.runtime().root();
  return root ? root->child("gameAll") : nullptr;
}

DisplayObject* ScriptRunner::resolve(const std::string& path, std::string* why) {
  Clip* root = target_.runtime().root();
  if (!root) {
    *why = "the game has no root clip";
    return nullptr;
  }
  std::vector<std::string> parts;
  std::stringstream ss(path);
  for (std::string part; std::getline(ss, part, '.');) parts.push_back(part);
  DisplayObject* at;
  std::string atName;
  size_t i = 0;
  if (!parts.empty() && parts[0] == "root") {
    at = root;
    atName = "root";
    i = 1;
  } else if (!parts.empty() && parts[0] == "stage") {
    // Platform dialogs (the rating prompt) stand on the stage beside the root.
    at = &target_.runtime().stage();
    atName = "stage";
    i = 1;
  } else {
    at = screens();
    atName = "gameAll";
    if (!at) {
      *why = "the root has no gameAll";
      return nullptr;
    }
  }
  for (; i < parts.size(); ++i) {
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

std::string ScriptRunner::pathOf(const DisplayObject* o) {
  if (!o) return "the stage";
  DisplayObject* top = screens();
  std::vector<std::string> names;
  for (const DisplayObject* p = o; p; p = p->parent()) {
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
  for (auto it = names.rbegin(); it != names.rend(); ++it) out += (out.empty() ? "" : ".") + *it;
  return out.empty() ? "gameAll" : out;
}

namespace {
bool shown(const DisplayObject* o) {
  for (; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}
}  // namespace

Point ScriptRunner::tapPoint(const std::string& path) {
  DisplayObject* obj = need(path);
  Runtime& rt = target_.runtime();
  if (!obj->onStage()) fail("cannot reach " + path + ": it is not on the stage");
  if (!shown(obj)) fail("cannot reach " + path + ": it is hidden");
  Rect b = obj->stageBounds();
  Rect stage{0, 0, rt.stage().pixelWidth(), rt.stage().pixelHeight()};
  Rect area = b.intersection(stage);
  if (area.isEmpty()) fail("cannot reach " + path + ": it lies outside the stage");
  // Only what the clipping of its ancestors (and its own) leaves can take a finger.
  for (const DisplayObject* a = obj; a; a = a->parent()) {
    if (!a->clipRect()) continue;
    area = area.intersection(a->fullMatrix().mapRect(*a->clipRect()));
    if (area.isEmpty()) fail("cannot reach " + path + ": it is clipped away");
  }
  // The object that receives the finger: the object itself, or for a picture or a text its nearest
  // interactive ancestor.
  DisplayObject* receiver = obj;
  while (receiver && !receiver->interactive()) receiver = receiver->parent();
  auto hits = [&](Point p, DisplayObject** got) {
    DisplayObject* leaf = nullptr;
    DisplayObject* target = rt.objectUnder(p, &leaf);
    *got = leaf ? leaf : target;
    if (!target || !leaf || !obj->contains(leaf)) return false;
    return obj->contains(target) || target == receiver;
  };
  DisplayObject* atCentre = nullptr;
  Point centre{area.x + area.width / 2, area.y + area.height / 2};
  if (hits(centre, &atCentre)) return centre;
  // Search the object's area, coarse to fine, for a point where the finger meets it.
  for (int n : {5, 17, 49}) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        Point p{area.x + area.width * (i + 0.5) / n, area.y + area.height * (j + 0.5) / n};
        DisplayObject* got = nullptr;
        if (hits(p, &got)) return p;
      }
    }
  }
  DisplayObject* leaf = nullptr;
  DisplayObject* target = rt.objectUnder(centre, &leaf);
  if (target && obj->contains(target) == false && leaf && obj->contains(leaf))
    fail("cannot reach " + path + ": its input is switched off (a finger there reaches " + pathOf(target) +
         ")");
  if (leaf && !obj->contains(leaf))
    fail("cannot reach " + path + ": it is covered (a finger at its centre meets " + pathOf(leaf) + ")");
  fail("cannot reach " + path + ": no part of it takes a finger (input switched off, clipped away or empty)");
}

Point ScriptRunner::pointOf(const std::vector<std::string>& args, size_t from, bool mustHit) {
  if (from + 1 < args.size() && isNumber(args[from]) && isNumber(args[from + 1]))
    return {*number(args[from]), *number(args[from + 1])};
  if (mustHit) return tapPoint(args[from]);
  DisplayObject* o = need(args[from]);
  Rect b = o->stageBounds();
  return {b.x + b.width / 2, b.y + b.height / 2};
}

void ScriptRunner::moveTo(Point to) {
  Runtime& rt = target_.runtime();
  Point from = rt.pointer();
  for (int i = 1; i <= kMoveSteps; ++i) {
    double t = static_cast<double>(i) / kMoveSteps;
    target_.pointerMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    checkFaults(" while moving");
    tick();
  }
}

void ScriptRunner::execute(const ScriptCommand& c) {
  Runtime& rt = target_.runtime();
  const auto& a = c.args;
  const std::string& v = c.verb;
  if (v == "tap") {
    Point p = pointOf(a, 0, true);
    target_.pointerDown(p.x, p.y);
    checkFaults(" on the press");
    target_.pointerUp(p.x, p.y);
  } else if (v == "press") {
    Point p = pointOf(a, 0, true);
    target_.pointerDown(p.x, p.y);
  } else if (v == "move") {
    moveTo(pointOf(a, 0, false));
  } else if (v == "release") {
    target_.pointerUp(rt.pointer().x, rt.pointer().y);
  } else if (v == "drag") {
    size_t second = isNumber(a[0]) ? 2 : 1;
    Point from = pointOf(a, 0, true);
    Point to = pointOf(a, second, false);
    target_.pointerDown(from.x, from.y);
    checkFaults(" on the press");
    tick();
    moveTo(to);
    target_.pointerUp(to.x, to.y);
  } else if (v == "swipe") {
    double length = a.size() == 2 ? *number(a[1]) : 300;
    Point centre{rt.stage().pixelWidth() / 2, rt.stage().pixelHeight() / 2};
    Point dir{0, 0};
    if (a[0] == "left") dir.x = -1;
    if (a[0] == "right") dir.x = 1;
    if (a[0] == "up") dir.y = -1;
    if (a[0] == "down") dir.y = 1;
    Point from{centre.x - dir.x * length / 2, centre.y - dir.y * length / 2};
    Point to{centre.x + dir.x * length / 2, centre.y + dir.y * length / 2};
    target_.pointerDown(from.x, from.y);
    checkFaults(" on the touch");
    moveTo(to);
    target_.pointerUp(to.x, to.y);
  } else if (v == "type") {
    if (!rt.focus()) fail("cannot type " + quoteText(c.rest) + ": no input field has the focus");
    target_.typeText(c.rest);
  } else if (v == "key") {
    target_.key(a[0] == "back"   ? EventType::BackKey
                : a[0] == "menu" ? EventType::MenuKey
                                 : EventType::SearchKey);
  } else if (v == "app") {
    rt.app().setActive(a[0] == "activate");
  } else if (v == "wait") {
    target_.advance(*number(a[0]));
  } else if (v == "resize") {
    target_.resize(static_cast<int>(*number(a[0])), static_cast<int>(*number(a[1])));
  } else if (v == "shot") {
    std::string error;
    if (!target_.shot(a[0], &error)) fail("shot failed: " + error);
  } else if (v == "call") {
    auto [owner, name] = fieldOwner(a[0]);
    const auto* call = exposedCall(owner, name);
    if (!call) fail(describeClip(owner) + " has no operation '" + name + "'");
    (*call)(*owner);
  } else if (v == "expect") {
    expect(c);
  }
}

std::string ScriptRunner::describeClip(const Clip* clip) {
  const ClassInfo* info = clip->classInfo();
  return pathOf(clip) + " (" + (info ? info->name : "a plain clip") + ")";
}

std::pair<Clip*, std::string> ScriptRunner::fieldOwner(const std::string& dotted) {
  size_t dot = dotted.rfind('.');
  DisplayObject* o;
  std::string name;
  if (dot == std::string::npos) {
    o = screens();
    if (!o) fail("the root has no gameAll");
    name = dotted;
  } else {
    o = need(dotted.substr(0, dot));
    name = dotted.substr(dot + 1);
  }
  auto* clip = dynamic_cast<Clip*>(o);
  if (!clip) fail(pathOf(o) + " is not a clip");
  return {clip, name};
}

void ScriptRunner::expect(const ScriptCommand& c) {
  Runtime& rt = target_.runtime();
  const auto& a = c.args;
  const std::string& what = a[0];
  auto clipAt = [&](const std::string& path) {
    DisplayObject* o = need(path);
    auto* clip = dynamic_cast<Clip*>(o);
    if (!clip) fail(path + " is not a clip");
    return clip;
  };
  auto compare = [&](const std::string& subject, const std::string& expected, const std::string& found) {
    if (expected != found)
      fail("expected " + subject + " " + quoteText(expected) + ", found " + quoteText(found));
  };
  if (what == "screen") {
    auto* flow = dynamic_cast<Clip*>(screens());
    if (!flow) fail("the root has no gameAll clip");
    compare("screen", a[1], flow->shownLabel());
  } else if (what == "view") {
    std::string why;
    auto* games = dynamic_cast<Clip*>(resolve("games", &why));
    if (!games) fail("expected view " + a[1] + ", but the play screen is not shown (" + why + ")");
    compare("view", a[1], games->shownLabel());
  } else if (what == "flag") {
    std::optional<bool> value = game_.flag ? game_.flag(rt, a[1]) : std::nullopt;
    if (!value) fail("the game state record has no flag '" + a[1] + "'");
    compare("flag " + a[1], a[2], *value ? "true" : "false");
  } else if (what == "visible" || what == "hidden") {
    DisplayObject* o = need(a[1]);
    bool isShown = shown(o) && o->onStage();
    if (isShown != (what == "visible"))
      fail("expected " + a[1] + " " + what + ", but it is " + (isShown ? "visible" : "hidden"));
  } else if (what == "missing") {
    std::string why;
    if (DisplayObject* o = resolve(a[1], &why))
      fail("expected " + a[1] + " missing, but it exists" + (shown(o) ? " and is shown" : ""));
  } else if (what == "label") {
    compare("label of " + a[1], a[2], clipAt(a[1])->shownLabel());
  } else if (what == "frame") {
    compare("frame of " + a[1], a[2], std::to_string(clipAt(a[1])->shownFrame()));
  } else if (what == "text") {
    auto* field = dynamic_cast<TextBox*>(need(a[1]));
    if (!field) fail(a[1] + " is not a text field");
    compare("text of " + a[1], c.rest, field->text());
  } else if (what == "inventory") {
    auto icons = game_.inventory ? game_.inventory(rt) : std::nullopt;
    if (!icons) fail("the game has no inventory bar now");
    std::vector<std::string> want(a.begin() + 1, a.end());
    if (want.size() == 1 && want[0] == "empty") want.clear();
    auto join = [](const std::vector<std::string>& v) {
      std::string s;
      for (auto& w : v) s += (s.empty() ? "" : " ") + w;
      return v.empty() ? std::string("empty") : s;
    };
    compare("inventory", join(want), join(*icons));
  } else if (what == "sound" || what == "nosound") {
    auto started = target_.soundsStarted();
    if (!started) fail("this host does not record sounds");
    std::vector<std::string> fresh(started->begin() + std::min(soundsSeen_, started->size()), started->end());
    soundsSeen_ = started->size();
    std::string list;
    for (auto& s : fresh) list += (list.empty() ? "" : ", ") + s;
    if (what == "nosound") {
      if (!fresh.empty()) fail("expected no sound, but these started: " + list);
    } else if (std::find(fresh.begin(), fresh.end(), a[1]) == fresh.end()) {
      fail("expected sound " + a[1] + " to start, " +
           (fresh.empty() ? "but none did" : "but only these did: " + list));
    }
  } else if (what == "field") {
    auto [owner, name] = fieldOwner(a[1]);
    const auto* field = exposedField(owner, name);
    if (!field) fail(describeClip(owner) + " has no field '" + name + "'");
    ScriptValue value = (*field)(*owner);
    const std::string& want = c.rest;
    std::string subject = "field " + a[1];
    if (auto* d = std::get_if<double>(&value)) {
      auto w = number(want);
      if (!w) fail(subject + " is a number, " + quoteText(want) + " is not");
      if (std::fabs(*w - *d) > 1e-9 * std::max(1.0, std::fabs(*w)))
        fail("expected " + subject + " " + want + ", found " + scriptValueText(value));
    } else {
      compare(subject, want, scriptValueText(value));
    }
  } else if (what == "pixel") {
    int x = static_cast<int>(*number(a[1])), y = static_cast<int>(*number(a[2]));
    uint32_t want = static_cast<uint32_t>(std::stoul(a[3].substr(1), nullptr, 16));
    int tolerance = a.size() > 4 ? static_cast<int>(*number(a[4])) : 0;
    std::string error;
    auto got = target_.pixel(x, y, &error);
    if (!got) fail("no pixel at " + a[1] + " " + a[2] + ": " + error);
    int worst = 0;
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 0xFF) -
                                       static_cast<int>((*got >> shift) & 0xFF)));
    if (worst > tolerance) {
      char found[8];
      std::snprintf(found, sizeof found, "#%06X", *got);
      fail("expected pixel " + a[1] + " " + a[2] + " " + a[3] + ", found " + found);
    }
  } else if (what == "browser") {
    const auto& opened = rt.app().openedUrls();
    std::vector<std::string> fresh(opened.begin() + std::min(urlsSeen_, opened.size()), opened.end());
    std::string list;
    for (auto& u : fresh) list += (list.empty() ? "" : ", ") + u;
    if (a[1] == "none") {
      urlsSeen_ = opened.size();
      if (!fresh.empty()) fail("expected no address opened, but the browser got: " + list);
    } else if (auto it = std::find(fresh.begin(), fresh.end(), a[1]); it == fresh.end()) {
      urlsSeen_ = opened.size();
      fail("expected the browser to open " + a[1] + ", " +
           (fresh.empty() ? "but it opened nothing" : "but it opened: " + list));
    } else {
      // Addresses after the match stay for the next expectation, so that a sequence can be checked.
      urlsSeen_ += static_cast<size_t>(it - fresh.begin()) + 1;
    }
  } else if (what == "exit") {
    auto code = rt.app().exitCode();
    if (!code) fail("expected exit " + a[1] + ", but the game has not asked to exit");
    compare("exit code", a[1], std::to_string(*code));
  }
}

int runScriptFile(const std::string& path, ScriptTarget& target, const GameSetup& game, std::ostream& err) {
  std::string error;
  auto script = loadScript(path, &error);
  if (!script) {
    err << error << "\n";
    return 1;
  }
  ScriptRunner runner(target, game, err);
  return runner.run(*script);
}

}  // namespace lk
