// The volume panel `soundMc`: two sliders, music and effects, whose knobs set ScreenFlow's volumes.
#pragma once

#include <string>

#include "class_registry.h"
#include "geom.h"

class ScreenFlow;
namespace lk {
class TextBox;
}

class VolumePanel : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<VolumePanel>& c);

  // Music slider: the track's own bounds, the knob's travel and its drag range.
  lk::Rect trackBounds, bounds;
  double widthPos = 0;
  // Effects slider.
  lk::Rect trackBounds1, bounds1;
  double widthPos1 = 0;

  void setCurVolume();
  void setCurVolume1();
  void dragSlider();
  void dragSlider1();
  void setVolume();
  void setVolume1();
  void stopSlider();
  void stopSlider1();

  // The readouts, for scripts.
  std::string musicReadout() const;
  std::string effectsReadout() const;

 private:
  // What tells the two sliders apart; everything else they do alike.
  struct Slider {
    const char* track;
    lk::Rect VolumePanel::*trackBounds;
    lk::Rect VolumePanel::*range;
    double VolumePanel::*travel;
    double ScreenFlow::*volume;
    void (ScreenFlow::*apply)();
    void (VolumePanel::*perFrame)();
  };
  static const Slider kMusic, kEffects;

  void init();
  void setUp(const Slider& s, void (VolumePanel::*onPress)(), void (VolumePanel::*onRelease)());
  void applyKnob(const Slider& s);
  void startDragging(const Slider& s);
  void follow(const Slider& s);
  void stopDragging(const Slider& s);
  std::string readout(const Slider& s) const;
  lk::TextBox* readoutOf(const Slider& s) const;  // the knob's percentage text
  ScreenFlow* flow() const;
  lk::DisplayObject* knob(const char* track) const;
};
