// Small code-made shapes the drawing tests share.
#pragma once

#include <cstdint>
#include <memory>

#include "display_object.h"
#include "sketch.h"

// A rectangle filled with one colour, drawn at (x, y) inside its Drawing.
inline std::shared_ptr<lk::Drawing> filledRect(double x, double y, double w, double h, uint32_t rgb,
                                               double alpha = 1) {
  auto s = std::make_shared<lk::Drawing>();
  s->sketch().fillColour(rgb, alpha);
  s->sketch().addRect(x, y, w, h);
  s->sketch().closeFill();
  return s;
}

// An ellipse in the box (x, y, w, h), filled with one colour: a shape that is rasterised, where a plain
// rectangle is not.
inline std::shared_ptr<lk::Drawing> filledEllipse(double x, double y, double w, double h, uint32_t rgb,
                                                  double alpha = 1) {
  auto s = std::make_shared<lk::Drawing>();
  s->sketch().fillColour(rgb, alpha);
  s->sketch().addEllipse(x, y, w, h);
  s->sketch().closeFill();
  return s;
}
