/*
 * Answers questions about a timeline's design data: a child's properties at a frame, the frame of
 * a label and the label in force at a frame.
 */
#include "clip_definition.h"

#include <algorithm>

namespace lk {

FrameProps ChildSpec::propsAt(int frame) const {
  if (keys.empty()) return {};
  // The last key at or before the frame (the first key when the frame lies before it).
  auto after = std::upper_bound(keys.begin() + 1, keys.end(), frame,
                                [](int f, const Keyframe& key) { return f < key.frame; });
  // The search starts at the second key, so k never drops below 0. With keys at 1, 10 and 20,
  // frame 12 gives k = 1.
  size_t k = static_cast<size_t>(after - keys.begin()) - 1;
  const Keyframe& a = keys[k];
  if (!a.tween || k + 1 >= keys.size() || frame <= a.frame) return a.props;
  const Keyframe& b = keys[k + 1];
  double t = double(frame - a.frame) / double(b.frame - a.frame);
  auto mix = [t](double p, double q) { return p + (q - p) * t; };
  // Between keys at 1 and 11 with x from 0 to 100, frame 6 gives t = 0.5 and x = 50. Visibility is
  // not mixed and holds until the next key.
  FrameProps p = a.props;
  p.x = mix(a.props.x, b.props.x);
  p.y = mix(a.props.y, b.props.y);
  p.scaleX = mix(a.props.scaleX, b.props.scaleX);
  p.scaleY = mix(a.props.scaleY, b.props.scaleY);
  p.rotation = mix(a.props.rotation, b.props.rotation);
  p.alpha = mix(a.props.alpha, b.props.alpha);
  return p;
}

int ClipDefinition::frameOf(std::string_view label) const {
  auto it = labels.find(std::string(label));
  return it == labels.end() ? 0 : it->second;
}

std::string ClipDefinition::labelAt(int frame) const {
  for (int f = std::min(frame, frameCount); f >= 1; --f)
    if (!frameLabels[f - 1].empty()) return frameLabels[f - 1];
  return "";
}

}  // namespace lk
