// Small code-made shapes the drawing tests share.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "display_object.h"
#include "draw_list.h"
#include "sketch.h"

namespace test_shapes {
// A Drawing of one outline `add` makes, filled with one colour.
template <class Add>
std::shared_ptr<lk::Drawing> filled(uint32_t rgb, double alpha, Add add) {
  auto s = std::make_shared<lk::Drawing>();
  s->sketch().fillColour(rgb, alpha);
  add(s->sketch());
  s->sketch().closeFill();
  return s;
}
}  // namespace test_shapes

// A rectangle filled with one colour, drawn at (x, y) inside its Drawing.
inline std::shared_ptr<lk::Drawing> filledRect(double x, double y, double w, double h, uint32_t rgb,
                                               double alpha = 1) {
  return test_shapes::filled(rgb, alpha, [&](lk::Sketch& g) { g.addRect(x, y, w, h); });
}

// An ellipse in the box (x, y, w, h), filled with one colour: a shape that is rasterised, where a plain
// rectangle is not.
inline std::shared_ptr<lk::Drawing> filledEllipse(double x, double y, double w, double h, uint32_t rgb,
                                                  double alpha = 1) {
  return test_shapes::filled(rgb, alpha, [&](lk::Sketch& g) { g.addEllipse(x, y, w, h); });
}

// A small scene for the compositors: two ellipses, one half faded over the other, a translucent plain
// rectangle, and a clipped group with a plain rectangle and an ellipse turned in it.
struct CompositorScene {
  lk::Group root;
  std::shared_ptr<lk::Drawing> red = filledEllipse(10, 10, 30, 20, 0xFF0000);
  std::shared_ptr<lk::Drawing> faded = filledEllipse(20, 15, 30, 30, 0x00FF80);
  std::shared_ptr<lk::Group> holder = std::make_shared<lk::Group>();
  lk::DisplayObject* turned = nullptr;
  CompositorScene() {
    root.adopt(red);
    root.adopt(faded)->setAlpha(0.5);
    root.adopt(filledRect(5, 50, 30, 20, 0x80C0FF, 0.6))->setAlpha(0.8);
    holder->setClipRect(lk::Rect{60, 0, 20, 40});
    holder->adopt(filledRect(50, 10, 40, 60, 0x2040FF));
    turned = holder->adopt(filledEllipse(0, 0, 12, 30, 0xFFFF00));
    turned->setPosition(70, 5);
    turned->setRotation(25);
    root.adopt(holder);
  }
};

// Pixels of a frame (0xXXRRGGBB rows of `stride` bytes, the list's size) that differ by more than
// `tolerance` in a channel from the list drawn whole on black with cairo: what a compositor must show.
inline int pixelsOffWholeRedraw(const unsigned char* pixels, int stride, const lk::DrawList& list, int tolerance) {
  int w = list.width(), h = list.height();
  cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(whole);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  lk::paintDrawList(cr, list);
  cairo_destroy(cr);
  cairo_surface_flush(whole);
  auto at = [](const unsigned char* rows, int pitch, int x, int y) {
    return reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * pitch)[x];
  };
  int off = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t want = at(cairo_image_surface_get_data(whole), cairo_image_surface_get_stride(whole), x, y);
      uint32_t got = at(pixels, stride, x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > tolerance) {
          ++off;
          break;
        }
    }
  cairo_surface_destroy(whole);
  return off;
}
