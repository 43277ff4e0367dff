// Timeline clips.
//
// Frames are numbered from 1. Entering a frame, by playing or by a jump, happens in this order:
//  1. the children of the new frame are placed: a timeline child whose span covers both the old and the
//     new frame survives (its keyframed properties are applied unless code has moved it); children whose
//     span ends are destroyed; new ones are created standing on their own frame 1;
//  2. the frame's own actions run;
//  3. each child whose first action has not run yet, in stacking order and depth first, runs the actions
//     of the frame it now stands on. A jump on such a child (from the parent's action, say) already ran
//     an action, so its frame-1 action is skipped.
// A jump runs the destination's actions before it returns. A jump to the frame the clip stands on does
// nothing (playFrom still starts it playing). A new clip plays from frame 1 unless an action stops it.
// A playing clip at its last frame wraps to frame 1; a one-frame clip never re-enters its frame. Each
// tick advances every playing clip one frame, parents before children; a clip created during the tick
// does not also advance in it. A clip made by code runs its first action when it is added under the
// stage. Jumps on a destroyed clip do nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "clip_definition.h"
#include "display_object.h"

namespace lk {

class Clip : public Group {
 public:
  Clip() = default;

  int shownFrame() const { return current_; }
  int frameCount() const;
  // Label of the current frame or of the nearest labelled frame before it; "" when there is none.
  std::string shownLabel() const;
  std::string frameOwnLabel() const;  // only the current frame's own label
  bool isPlaying() const { return playing_; }
  const ClipDefinition* definition() const { return def_; }
  const ClassInfo* classInfo() const;

  void stop() { playing_ = false; }
  void play() { playing_ = true; }
  void showFrame(int frame);
  void showFrame(std::string_view label);
  void playFrom(int frame);
  void playFrom(std::string_view label);
  // Frame number of a label of this clip, 0 when missing.
  int frameOf(std::string_view label) const;

  // Used by the runtime.
  void initialise(const ClipDefinition* def, Runtime* rt);  // creates the children of frame 1
  void advanceOneFrame();
  bool firstActionPending() const { return firstActionPending_; }
  void runFirstActionIfPending();

 protected:
  // A class that keeps playing state in its own members may react to a frame change here; most don't.
  void onDestroy() override {}
  void onAddedToStage() override;

 private:
  void jump(int frame, bool play);
  void enterFrame(int frame);
  void placeChildren(int oldFrame, int newFrame);
  void runActions(int frame);
  void runPendingChildren();
  std::shared_ptr<DisplayObject> createChild(const ChildSpec& spec);
  void applyProps(DisplayObject& obj, const ChildSpec& spec, int frame);
  bool resolveLabel(std::string_view label, int* frame) const;

  const ClipDefinition* def_ = nullptr;
  int current_ = 1;
  bool playing_ = true;
  bool firstActionPending_ = true;
  // The instance of each timeline child spec while it stands on the timeline.
  std::vector<std::weak_ptr<DisplayObject>> timelineChildren_;
};

}  // namespace lk
