/*
 * Turns the positions of two knobs into the music and effects volumes. Both sliders share one set
 * of methods, driven by a Slider record of member pointers; the small named methods only pick the
 * record, since event listeners take no arguments. A press starts a per-frame follow of the knob,
 * and a release anywhere on the stage ends it.
 */
#include "app/VolumePanel.h"

#include <algorithm>
#include <cmath>

#include "app/ScreenFlow.h"
#include "runtime.h"
#include "text_box.h"

using lk::DisplayObject;
using lk::EventType;

const VolumePanel::Slider VolumePanel::kMusic{"track_mc",
                                              &VolumePanel::trackBounds,
                                              &VolumePanel::bounds,
                                              &VolumePanel::widthPos,
                                              &ScreenFlow::soundVolume,
                                              &ScreenFlow::applyMusicVolume,
                                              &VolumePanel::setVolume};
const VolumePanel::Slider VolumePanel::kEffects{
    "sound_mc",        &VolumePanel::trackBounds1,      &VolumePanel::bounds1,   &VolumePanel::widthPos1,
    &ScreenFlow::svol, &ScreenFlow::applyEffectsVolume, &VolumePanel::setVolume1};

void VolumePanel::describe(lk::ClassSpec<VolumePanel>& c) {
  c.frame(1, &VolumePanel::init);
  c.field("musicReadout", &VolumePanel::musicReadout);
  c.field("effectsReadout", &VolumePanel::effectsReadout);
}

ScreenFlow* VolumePanel::flow() const {
  return dynamic_cast<ScreenFlow*>(parent());
}

DisplayObject* VolumePanel::knob(const char* track) const {
  DisplayObject* t = child(track);
  return t ? t->child("slider_mc") : nullptr;
}

// The knobs' places in the artwork decide the starting volumes: setUp reads them and overwrites
// what ScreenFlow held.
void VolumePanel::init() {
  stop();
  setUp(kMusic, &VolumePanel::dragSlider, &VolumePanel::stopSlider);
  setUp(kEffects, &VolumePanel::dragSlider1, &VolumePanel::stopSlider1);
}

void VolumePanel::setUp(const Slider& s, void (VolumePanel::*onPress)(), void (VolumePanel::*onRelease)()) {
  DisplayObject* track = child(s.track);
  DisplayObject* k = knob(s.track);
  if (!track || !k) return;
  // The travel and drag range come from the track's own bounds, knob included.
  this->*s.trackBounds = track->bounds(track);
  // The knob's x is its left edge, so its own width is taken off: a track 200 wide with a knob 20
  // wide leaves a travel of 180. The zero height in the range below keeps the drag level.
  this->*s.travel = (this->*s.trackBounds).width - k->width();
  this->*s.range = {0, (this->*s.trackBounds).y, this->*s.travel, 0};
  applyKnob(s);
  k->on(EventType::Press, this, onPress);
  // Listened for on the stage, not the knob, because the pointer may have left the knob by the
  // time it is let go.
  runtime()->stage().on(EventType::Release, this, onRelease);
  follow(s);
}

void VolumePanel::applyKnob(const Slider& s) {
  ScreenFlow* f = flow();
  DisplayObject* k = knob(s.track);
  // Without a positive travel the division below has no meaning, so the volume stays as it was.
  if (!f || !k || this->*s.travel <= 0) return;
  // With a travel of 180, x = 45 gives a volume of 0.25.
  f->*s.volume = std::clamp(k->x() / this->*s.travel, 0.0, 1.0);
  (f->*s.apply)();
}

void VolumePanel::startDragging(const Slider& s) {
  if (DisplayObject* k = knob(s.track)) k->beginDrag(false, this->*s.range);
  // This listener also marks the drag as running; stopDragging looks for it.
  runtime()->stage().on(EventType::FrameTick, this, s.perFrame);
}

void VolumePanel::follow(const Slider& s) {
  applyKnob(s);
  ScreenFlow* f = flow();
  lk::TextBox* txt = readoutOf(s);
  // Whole percent, halves rounded up.
  if (f && txt) txt->setText(std::to_string(static_cast<int>(std::floor(f->*s.volume * 100 + 0.5))));
}

void VolumePanel::stopDragging(const Slider& s) {
  // Both sliders hear every release on the stage, so the one not being dragged drops out here.
  if (!runtime()->stage().has(EventType::FrameTick, this, s.perFrame)) return;
  if (DisplayObject* k = knob(s.track)) k->endDrag();
  // The last position counts even when the release came between two frames.
  follow(s);
  // Ends the per-frame updates and clears the mark, so later releases are ignored until the next
  // press.
  runtime()->stage().off(EventType::FrameTick, this, s.perFrame);
}

lk::TextBox* VolumePanel::readoutOf(const Slider& s) const {
  DisplayObject* k = knob(s.track);
  return k ? dynamic_cast<lk::TextBox*>(k->child("txt")) : nullptr;
}

// Gives the text as shown on the knob, such as "25" for 0.25, or an empty string when the knob has
// no text box.
std::string VolumePanel::readout(const Slider& s) const {
  lk::TextBox* txt = readoutOf(s);
  return txt ? txt->text() : "";
}

void VolumePanel::setCurVolume() {
  applyKnob(kMusic);
}
void VolumePanel::setCurVolume1() {
  applyKnob(kEffects);
}
void VolumePanel::dragSlider() {
  startDragging(kMusic);
}
void VolumePanel::dragSlider1() {
  startDragging(kEffects);
}
void VolumePanel::setVolume() {
  follow(kMusic);
}
void VolumePanel::setVolume1() {
  follow(kEffects);
}
void VolumePanel::stopSlider() {
  stopDragging(kMusic);
}
void VolumePanel::stopSlider1() {
  stopDragging(kEffects);
}
std::string VolumePanel::musicReadout() const {
  return readout(kMusic);
}
std::string VolumePanel::effectsReadout() const {
  return readout(kEffects);
}
