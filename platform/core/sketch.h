// Vector drawing made in code: line styles, solid and picture fills, lines and quadratic curves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "geom.h"

typedef struct _cairo cairo_t;

namespace lk {

class PictureAsset;

struct LineStyle {
  double width = 1;
  Color color{0x000000, 1};
  bool pixelHinting = false;
};

class Sketch {
 public:
  struct Outline {
    std::optional<LineStyle> style;  // none: no stroke
  };
  struct FillColour {
    Color color;
  };
  struct FillPicture {
    std::shared_ptr<PictureAsset> picture;
    Matrix matrix;  // picture space to local space
  };
  struct CloseFill {};
  struct MoveTo {
    Point p;
  };
  struct LineTo {
    Point p;
  };
  struct QuadTo {
    Point control, end;
  };
  using Command = std::variant<Outline, FillColour, FillPicture, CloseFill, MoveTo, LineTo, QuadTo>;

  void clear();
  void outline(double width, uint32_t rgb, double alpha = 1, bool pixelHinting = false);
  void noOutline();
  void fillColour(uint32_t rgb, double alpha = 1);
  void fillWithPicture(std::shared_ptr<PictureAsset> picture, Matrix m = {});
  void closeFill();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void quadTo(double cx, double cy, double x, double y);  // quadratic
  void addRect(double x, double y, double w, double h);
  void addCircle(double cx, double cy, double r);
  void addEllipse(double x, double y, double w, double h);
  void addRoundRect(double x, double y, double w, double h, double radius);

  const std::vector<Command>& commands() const { return commands_; }
  bool empty() const { return commands_.empty(); }
  Rect bounds() const;                   // includes half the line width
  bool contains(Point p) const;          // inside a fill or on a stroke
  uint64_t revision() const { return revision_; }

 private:
  void push(Command c);
  std::vector<Command> commands_;
  uint64_t revision_ = 0;
};

// Replays the drawing on cr in its current transform: each fill (even-odd), then the strokes drawn
// while it was open. `opaque` paints every colour at full alpha (off-screen coverage renders).
void drawSketch(cairo_t* cr, const Sketch& g, double alpha = 1, bool opaque = false);

}  // namespace lk
