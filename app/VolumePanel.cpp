#include "app/VolumePanel.h"

#include <cmath>

#include "app/ScreenFlow.h"
#include "runtime.h"
#include "text_field.h"

using lk::DisplayObject;
using lk::EventType;

void VolumePanel::describe(lk::ClassSpec<VolumePanel>& c) {
  c.frame(1, &VolumePanel::init);
  c.field("musicReadout", &VolumePanel::musicReadout);
  c.field("effectsReadout", &VolumePanel::effectsReadout);
}

ScreenFlow* VolumePanel::flow() const { return dynamic_cast<ScreenFlow*>(parent()); }

DisplayObject* VolumePanel::knob(const char* track) const {
  DisplayObject* t = child(track);
  return t ? t->child("slider_mc") : nullptr;
}

namespace {
// Volume 0..1 as the readout shows it: whole percent, halves rounded up.
std::string percent(double volume) { return std::to_string(static_cast<int>(std::floor(volume * 100 + 0.5))); }

// Travel and drag range of one slider, from the track's own bounds.
void measure(DisplayObject* track, DisplayObject* knob, lk::Rect* trackBounds, double* travel, lk::Rect* range) {
  *trackBounds = track->bounds(track);
  *travel = trackBounds->width - knob->width();
  *range = {0, trackBounds->y, *travel, 0};
}
}  // namespace

void VolumePanel::init() {
  stop();
  DisplayObject* music = child("track_mc");
  DisplayObject* effects = child("sound_mc");
  if (DisplayObject* k = knob("track_mc")) {
    measure(music, k, &trackBounds, &widthPos, &bounds);
    setCurVolume();
    k->on(EventType::Press, this, &VolumePanel::dragSlider);
    runtime()->stage().on(EventType::Release, this, &VolumePanel::stopSlider);
    if (ScreenFlow* f = flow()) showPercent("track_mc", f->soundVolume);
  }
  if (DisplayObject* k = knob("sound_mc")) {
    measure(effects, k, &trackBounds1, &widthPos1, &bounds1);
    setCurVolume1();
    k->on(EventType::Press, this, &VolumePanel::dragSlider1);
    runtime()->stage().on(EventType::Release, this, &VolumePanel::stopSlider1);
    if (ScreenFlow* f = flow()) showPercent("sound_mc", f->svol);
  }
}

void VolumePanel::showPercent(const char* track, double volume) {
  DisplayObject* k = knob(track);
  if (auto* txt = k ? dynamic_cast<lk::TextField*>(k->child("txt")) : nullptr) txt->setText(percent(volume));
}

void VolumePanel::setCurVolume() {
  ScreenFlow* f = flow();
  DisplayObject* k = knob("track_mc");
  if (!f || !k || widthPos <= 0) return;
  f->soundVolume = std::clamp(k->x() / widthPos, 0.0, 1.0);
  f->applyMusicVolume();
}

void VolumePanel::setCurVolume1() {
  ScreenFlow* f = flow();
  DisplayObject* k = knob("sound_mc");
  if (!f || !k || widthPos1 <= 0) return;
  f->svol = std::clamp(k->x() / widthPos1, 0.0, 1.0);
  f->applyEffectsVolume();
}

void VolumePanel::dragSlider() {
  if (DisplayObject* k = knob("track_mc")) k->startDrag(false, bounds);
  runtime()->stage().on(EventType::FrameTick, this, &VolumePanel::setVolume);
}

void VolumePanel::dragSlider1() {
  if (DisplayObject* k = knob("sound_mc")) k->startDrag(false, bounds1);
  runtime()->stage().on(EventType::FrameTick, this, &VolumePanel::setVolume1);
}

void VolumePanel::setVolume() {
  setCurVolume();
  if (ScreenFlow* f = flow()) showPercent("track_mc", f->soundVolume);
}

void VolumePanel::setVolume1() {
  setCurVolume1();
  if (ScreenFlow* f = flow()) showPercent("sound_mc", f->svol);
}

void VolumePanel::stopSlider() {
  if (!runtime()->stage().has(EventType::FrameTick, this, &VolumePanel::setVolume)) return;
  if (DisplayObject* k = knob("track_mc")) k->stopDrag();
  // The last position counts even when the release came between two frames.
  setVolume();
  runtime()->stage().off(EventType::FrameTick, this, &VolumePanel::setVolume);
}

void VolumePanel::stopSlider1() {
  if (!runtime()->stage().has(EventType::FrameTick, this, &VolumePanel::setVolume1)) return;
  if (DisplayObject* k = knob("sound_mc")) k->stopDrag();
  setVolume1();
  runtime()->stage().off(EventType::FrameTick, this, &VolumePanel::setVolume1);
}

std::string VolumePanel::musicReadout() const {
  DisplayObject* k = knob("track_mc");
  auto* txt = k ? dynamic_cast<lk::TextField*>(k->child("txt")) : nullptr;
  return txt ? txt->text() : "";
}

std::string VolumePanel::effectsReadout() const {
  DisplayObject* k = knob("sound_mc");
  auto* txt = k ? dynamic_cast<lk::TextField*>(k->child("txt")) : nullptr;
  return txt ? txt->text() : "";
}
