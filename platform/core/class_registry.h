// Clip classes: C++ classes bound by name to the artwork's clip definitions.
//
// A class describes itself once:
//   static void describe(ClassSpec<Door>& c) {
//     c.frame(1, &Door::init);          // actions by frame number...
//     c.frame("a2", &Door::opening);    // ...or by label; a label the timeline lacks is a load error
//     c.field("Pause", &Door::Pause);   // read by play scripts
//     c.call("callCong", &Door::callCong);
//     c.everyFrame(&Dial::onFrame);     // every frame entered (frame numbers read from a table)
//     c.label("shut");                  // a label the class shows or plays by name
//     c.checkTimeline(&Dial::timelineFault);  // whatever else its timelines must hold
//   }
// Labels and timeline checks are tried on every definition of the class when the timelines load, so a
// renamed label is a fault at start-up, not when the game first reaches it.
// and is registered with registry.add<Door>("Door"). Every definition whose class is "Door" then gets a
// Door instance, with its own timeline.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "clip.h"

namespace lk {

using ScriptValue = std::variant<double, bool, std::string>;
std::string scriptValueText(const ScriptValue& v);

struct FrameActionSpec {
  int frame = 0;      // a frame number, or 0 when bound by label
  std::string label;  // the label, when bound by label
  std::function<void(Clip&)> run;
};

struct ClassInfo {
  std::string name;
  std::function<std::shared_ptr<Clip>()> make;
  std::vector<FrameActionSpec> actions;
  // Runs on entering every frame, after the frame's own actions: for classes whose timelines differ per
  // definition and which read their frame numbers from a table (dials).
  std::function<void(Clip&)> everyFrame;
  std::map<std::string, std::function<ScriptValue(Clip&)>, std::less<>> fields;
  std::map<std::string, std::function<void(Clip&)>, std::less<>> calls;
  std::vector<std::string> labels;
  // Pictures the class paints with in code (fills of its shapes), at its clip's own scale: made
  // ahead with the pictures of its timeline.
  std::vector<std::string> paints;
  // The fault in a definition's timeline, "" when there is none.
  std::function<std::string(const ClipDefinition&)> checkTimeline;
};

// What a clip's class exposes to scripts and to other clips by name; nullptr when it has no such entry
// (or the clip no class).
const std::function<void(Clip&)>* exposedCall(const Clip* clip, std::string_view name);
const std::function<ScriptValue(Clip&)>* exposedField(const Clip* clip, std::string_view name);
// Runs an exposed operation if the clip has it; returns whether it ran.
bool callExposed(DisplayObject* object, std::string_view name);

template <class T>
class ClassSpec {
 public:
  explicit ClassSpec(ClassInfo& info) : info_(info) {}
  void frame(int n, void (T::*fn)()) { info_.actions.push_back({n, {}, wrap(fn)}); }
  void frame(std::string label, void (T::*fn)()) { info_.actions.push_back({0, std::move(label), wrap(fn)}); }
  template <class V>
  void field(std::string name, V T::*member) {
    info_.fields[std::move(name)] = [member](Clip& c) { return toValue(static_cast<T&>(c).*member); };
  }
  template <class V>
  void field(std::string name, V (T::*getter)() const) {
    info_.fields[std::move(name)] = [getter](Clip& c) { return toValue((static_cast<T&>(c).*getter)()); };
  }
  void call(std::string name, void (T::*fn)()) { info_.calls[std::move(name)] = wrap(fn); }
  void everyFrame(void (T::*fn)()) { info_.everyFrame = wrap(fn); }
  void label(std::string name) { info_.labels.push_back(std::move(name)); }
  void paintsWith(std::string picture) { info_.paints.push_back(std::move(picture)); }
  void checkTimeline(std::function<std::string(const ClipDefinition&)> check) {
    info_.checkTimeline = std::move(check);
  }

 private:
  static std::function<void(Clip&)> wrap(void (T::*fn)()) {
    return [fn](Clip& c) { (static_cast<T&>(c).*fn)(); };
  }
  template <class V>
  static ScriptValue toValue(const V& v) {
    if constexpr (std::is_same_v<V, bool>) {
      return v;
    } else if constexpr (std::is_arithmetic_v<V>) {
      return static_cast<double>(v);
    } else {
      return std::string(v);
    }
  }
  ClassInfo& info_;
};

class ClassRegistry {
 public:
  template <class T>
  void add(const std::string& name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->make = [] { return std::make_shared<T>(); };
    ClassSpec<T> spec(*info);
    T::describe(spec);
    classes_[name] = std::move(info);
  }
  const ClassInfo* find(std::string_view name) const;
  // The plain clip, for definitions without a class.
  const ClassInfo& plain() const { return plain_; }

 private:
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
  ClassInfo plain_{"Clip", [] { return std::make_shared<Clip>(); }, {}, {}, {}, {}, {}, {}, {}};
};

}  // namespace lk
