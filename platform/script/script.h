// Play scripts: a line-by-line language that drives the game like a player and checks what it shows.
// The whole file is parsed before anything runs; the first fault or failed expectation stops the run
// with "FILE:LINE: " and what went wrong. The same script runs headless (simulated clock) or in the
// window (real time), through a ScriptTarget.
#pragma once

#include <cstdint>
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
  // Names of every sound started so far, oldest first; nullopt when this host does not record them.
  // By default, read from the runtime's backend when it is a RecordingSound or a SoundRecorder.
  virtual std::optional<std::vector<std::string>> soundsStarted();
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
  std::string verb;               // "tap", "expect", ...
  std::vector<std::string> args;  // words after the verb (quotes removed)
  std::string rest;               // for commands that take the rest of the line: that text
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;
};

// Parses a script's text; on a fault returns nullopt and sets *error to "FILE:LINE: fault".
std::optional<Script> parseScript(const std::string& text, const std::string& file, std::string* error);
// Reads and parses a file (an unreadable file is a fault too).
std::optional<Script> loadScript(const std::string& path, std::string* error);

class ScriptRunner {
 public:
  // The game's hooks answer `expect flag` and `expect inventory`; messages go to `err`.
  ScriptRunner(ScriptTarget& target, const GameSetup& game, std::ostream& err)
      : target_(target), game_(game), err_(err) {}
  // Runs every command in order: 0 when all hold, 1 at the first failure.
  int run(const Script& script);

 private:
  struct Failure {
    std::string message;
  };
  void execute(const ScriptCommand& c);
  void expect(const ScriptCommand& c);
  void checkFaults(const std::string& when);
  void tick();
  // The screen container `gameAll`, where paths start.
  DisplayObject* screens();
  // The clip and name of "PATH.NAME" (a bare NAME belongs to gameAll; the path `root` is the root clip).
  std::pair<Clip*, std::string> fieldOwner(const std::string& dotted);
  // "PATH (CLASS)" for messages.
  std::string describeClip(const Clip* clip);
  DisplayObject* resolve(const std::string& path, std::string* why);
  DisplayObject* need(const std::string& path);
  Point tapPoint(const std::string& path);
  Point pointOf(const std::vector<std::string>& args, size_t from, bool mustHit);
  void moveTo(Point to);
  std::string pathOf(const DisplayObject* o);
  [[noreturn]] void fail(std::string message);

  ScriptTarget& target_;
  const GameSetup& game_;
  std::ostream& err_;
  size_t soundsSeen_ = 0;
  size_t urlsSeen_ = 0;
  std::string file_;
  int line_ = 0;
};

// Parses and runs a script file against a target; returns the exit code (0 passed, 1 failed).
int runScriptFile(const std::string& path, ScriptTarget& target, const GameSetup& game, std::ostream& err);

}  // namespace lk
