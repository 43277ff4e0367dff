// Play scripts: a line-by-line language that drives the game like a player and checks what it shows.
// The whole file is parsed before anything runs; the first fault or failed expectation stops the run
// with "FILE:LINE: " and what went wrong. The same script runs headless (simulated clock) or in the
// window (real time), through a ScriptTarget.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game_setup.h"
#include "runtime.h"
#include "sound.h"

namespace lk {

// What a host gives the runner.
class ScriptTarget {
 public:
  virtual ~ScriptTarget() = default;
  virtual Runtime& runtime() = 0;
  // Moves time on by ms, with every tick, timer and tween due: simulated headless; real time in the
  // window, with events pumped and frames drawn.
  virtual void advance(double ms) = 0;
  // The stage changes size.
  virtual void resize(int width, int height) { runtime().resizeStage(width, height); }
  // Writes the stage as drawn to a PNG; false with *error when it cannot.
  virtual bool shot(const std::string& path, std::string* error) = 0;
  // One stage pixel as drawn, 0xRRGGBB; nullopt with *error when there is none.
  virtual std::optional<uint32_t> pixel(int x, int y, std::string* error) = 0;
  // Input, in stage pixels. The window sends it through its own event queue, as a mouse and a keyboard
  // would; headless it goes straight to the runtime.
  virtual void pointerDown(double x, double y) { runtime().pointerDown(x, y); }
  virtual void pointerMove(double x, double y) { runtime().pointerMove(x, y); }
  virtual void pointerUp(double x, double y) { runtime().pointerUp(x, y); }
  virtual void key(EventType deviceKey) { runtime().key(deviceKey); }
  virtual void typeText(const std::string& utf8) { runtime().typeText(utf8); }
  virtual void backspace() { runtime().backspace(); }
  // Notes for a recording, ignored by hosts that do not record: the caption shown under the frames
  // from now on ("" for none), and a chapter of the video that starts now.
  virtual void caption(const std::string& text) { (void)text; }
  virtual void chapter(const std::string& title) { (void)title; }
  // Names of every sound started so far, oldest first; nullopt when this host does not record them.
  // By default, read from the runtime's backend when it is a RecordingSound or a SoundRecorder.
  virtual std::optional<std::vector<std::string>> soundsStarted();
  // A signal that asked the run to end (SIGTERM, SIGINT), 0 while none has: the runner stops at the
  // next step and the host ends as after a failed script, cleaning up as it goes.
  virtual int stopSignal() { return 0; }
};

// A sound backend that remembers the names it started and passes everything on to another backend,
// so that a host with real audio can still answer `expect sound`.
class SoundRecorder : public SoundBackend {
 public:
  explicit SoundRecorder(SoundBackend& inner) : inner_(inner) {}
  int start(const std::string& name, const std::string& path, double startMs, int loops,
            double volume) override {
    started_.push_back(name);
    return inner_.start(name, path, startMs, loops, volume);
  }
  void stop(int channel) override { inner_.stop(channel); }
  void setVolume(int channel, double volume) override { inner_.setVolume(channel, volume); }
  bool playing(int channel) const override { return inner_.playing(channel); }
  void stopAll() override { inner_.stopAll(); }
  const std::vector<std::string>& started() const { return started_; }

 private:
  SoundBackend& inner_;
  std::vector<std::string> started_;
};

struct ScriptCommand {
  int line = 0;
  std::string verb;               // the words that name the command: "tap", "expect screen", "set flag"
  std::vector<std::string> args;  // the words after them (quotes removed)
  std::string rest;               // for commands that end in a text: that text as written
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;
};

class ScriptRunner;

// One row of the language: a command, how many words follow it, what they must be, and what it does.
struct ScriptVerb {
  static constexpr size_t kNoText = size_t(-1);
  std::string verb;   // one or two words
  std::string usage;  // the words that follow, for faults: "PATH or X Y"
  size_t minArgs = 0, maxArgs = 0;
  size_t textFrom = kNoText;  // the words from this one on are one text, kept as written
  // When the script is read: "" when the words are right, else the fault. May be unset.
  std::function<std::string(const std::vector<std::string>&)> check;
  std::function<void(ScriptRunner&, const ScriptCommand&)> run;
};

// The runner's commands and the game's, looked up by their words.
class ScriptLanguage {
 public:
  explicit ScriptLanguage(const GameSetup& game);
  // The row named by a line's first words (two-word verbs first) and how many words name it; or nullptr
  // with *error saying what is unknown.
  const ScriptVerb* find(const std::vector<std::string>& words, size_t* verbWords, std::string* error) const;
  const ScriptVerb* find(const std::string& verb) const;
  // A game command whose verb the runner already has: set when the language was made, reported by every
  // parse.
  const std::string& fault() const { return fault_; }

 private:
  std::vector<ScriptVerb> verbs_;
  std::string fault_;
};

// Parses a script's text; on a fault returns nullopt and sets *error to "FILE:LINE: fault".
std::optional<Script> parseScript(const std::string& text, const std::string& file, const ScriptLanguage& language,
                                  std::string* error);
// Reads and parses a file (an unreadable file is a fault too).
std::optional<Script> loadScript(const std::string& path, const ScriptLanguage& language, std::string* error);

class ScriptRunner {
 public:
  // The game names the clips that paths start at and that `expect screen` and `expect view` read, and
  // adds its own commands; messages go to `err`.
  ScriptRunner(ScriptTarget& target, const GameSetup& game, std::ostream& err);
  // Runs every command in order: 0 when all hold, 1 at the first failure.
  int run(const Script& script);
  const ScriptLanguage& language() const { return language_; }

 private:
  friend class ScriptLanguage;
  struct Failure {
    std::string message;
  };
  static std::vector<ScriptVerb> builtInVerbs();
  static ScriptVerb gameVerb(const GameScriptCommand& command);
  void checkFaults(const std::string& when);
  void checkNoUnexpectedExit(const ScriptCommand& c);
  void tick();
  // The clip where paths start (the game's scriptRoot), and its name in messages.
  DisplayObject* scriptRoot();
  std::string scriptRootName() const;
  // The clip at one of the game's probe paths, for `expect screen` and `expect view`.
  Clip* probe(const std::string& path, const std::string& what);
  // The clip and name of "PATH.NAME" (a bare NAME belongs to the script root; the path `root` is the
  // root clip).
  std::pair<Clip*, std::string> fieldOwner(const std::string& dotted);
  // "PATH (CLASS)" for messages.
  std::string describeClip(const Clip* clip);
  DisplayObject* resolve(const std::string& path, std::string* why);
  DisplayObject* need(const std::string& path);
  Clip* clipAt(const std::string& path);
  // Where a finger can take an object: the point, or why there is none and, when it is covered, the
  // interactive object a finger at its centre meets instead.
  struct Reach {
    std::optional<Point> at;
    std::string why;
    DisplayObject* cover = nullptr;
  };
  Reach reach(DisplayObject* obj, const std::string& path);
  Point tapPoint(const std::string& path);
  // For `carry`: where a finger can take PATH, after sliding aside what lies on it among its siblings
  // (loose pieces on a pile), as a player would.
  Point takePoint(const std::string& path);
  bool slideAside(DisplayObject& pile, const DisplayObject& under);
  Point pointOf(const std::vector<std::string>& args, size_t from, bool mustHit);
  void moveTo(Point to);
  std::string pathOf(const DisplayObject* o);
  void compare(const std::string& subject, const std::string& expected, const std::string& found);
  // Sounds started and addresses opened since the last expectation of each.
  std::vector<std::string> freshSounds();
  std::vector<std::string> freshUrls();
  void unseeUrls(size_t n) { urlsSeen_ -= std::min(n, urlsSeen_); }
  [[noreturn]] void fail(std::string message);

  ScriptTarget& target_;
  const GameSetup& game_;
  std::ostream& err_;
  ScriptLanguage language_;
  size_t soundsSeen_ = 0;
  size_t urlsSeen_ = 0;
  // An exit the game asked for and no `expect exit` has met yet: the line after which it was asked.
  int unexpectedExitLine_ = 0;
  bool exitExpected_ = false;
  std::string file_;
  int line_ = 0;
};

// Parses and runs a script file against a target; returns the exit code (0 passed, 1 failed).
int runScriptFile(const std::string& path, ScriptTarget& target, const GameSetup& game, std::ostream& err);

}  // namespace lk
