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

class Graphics {
 public:
  struct SetLine {
    std::optional<LineStyle> style;  // none: no stroke
  };
  struct BeginFill {
    Color color;
  };
  struct BeginPictureFill {
    std::shared_ptr<PictureAsset> picture;
    Matrix matrix;  // picture space to local space
  };
  struct EndFill {};
  struct MoveTo {
    Point p;
  };
  struct LineTo {
    Point p;
  };
  struct CurveTo {
    Point control, end;
  };
  using Command = std::variant<SetLine, BeginFill, BeginPictureFill, EndFill, MoveTo, LineTo, CurveTo>;

  void clear();
  void lineStyle(double width, uint32_t rgb, double alpha = 1, bool pixelHinting = false);
  void noLine();
  void beginFill(uint32_t rgb, double alpha = 1);
  void beginPictureFill(std::shared_ptr<PictureAsset> picture, Matrix m = {});
  void endFill();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double cx, double cy, double x, double y);  // quadratic
  void drawRect(double x, double y, double w, double h);
  void drawCircle(double cx, double cy, double r);
  void drawEllipse(double x, double y, double w, double h);
  void drawRoundRect(double x, double y, double w, double h, double radius);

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
void drawGraphics(cairo_t* cr, const Graphics& g, double alpha = 1, bool opaque = false);

}  // namespace lk
