// Design-time data of a clip: its timeline as read from the artwork files. Shared by every instance.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geom.h"
#include "text_box.h"

namespace lk {

class Clip;
struct ClassInfo;

// The properties a keyframe sets; anything left out carries over from the keyframe before.
struct FrameProps {
  double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
  bool visible = true;
};

struct Keyframe {
  int frame = 1;
  FrameProps props;
  bool tween = false;  // interpolate linearly towards the next keyframe
  int line = 0;
};

enum class ChildKind { Picture, Clip, Text, Input, Rect, Ellipse, Empty };

// One child on the timeline: what it is and the frames it stands on.
struct ChildSpec {
  ChildKind kind = ChildKind::Empty;
  std::string name;    // instance name; empty when unnamed
  std::string source;  // picture or clip definition name
  int first = 1, last = 1;
  std::vector<Keyframe> keys;  // sorted; keys[0].frame == first
  // Text and input fields.
  TextStyle textStyle;
  std::string text;
  std::string allowedChars;
  int maxChars = 0;
  int tabOrder = -1;
  // Rectangles and ellipses.
  double w = 0, h = 0;
  Color fill{0x000000, 1};
  double lineWidth = 0;  // outline, none when 0
  Color lineColor{0x2b2320, 1};
  double radius = 0;  // corner radius of rectangles
  bool handCursor = false;
  bool takesInput = true;
  std::string file;  // where the child line stands: the clip file or the part file inserted into it
  int line = 0;

  bool covers(int frame) const { return frame >= first && frame <= last; }
  FrameProps propsAt(int frame) const;
};

struct ClipDefinition {
  std::string name;
  std::string className;  // empty: a plain clip
  int frameCount = 1;
  std::map<std::string, int> labels;  // label -> frame
  std::vector<std::string> frameLabels;  // index frame-1 -> label or ""
  std::vector<ChildSpec> children;       // bottom first
  std::string file;
  int line = 0;
  // Resolved at load from the class: the actions to run at each frame (index frame-1).
  const ClassInfo* classInfo = nullptr;
  std::vector<std::vector<std::function<void(Clip&)>>> actions;

  int frameOf(std::string_view label) const;  // 0 when missing
  std::string labelAt(int frame) const;       // nearest label at or before frame, "" if none
};

}  // namespace lk
