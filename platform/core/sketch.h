// Vector drawing made in code: line styles, solid and picture fills, lines and quadratic curves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "geom.h"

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
  // Inside a fill (even-odd, its edges included) or within half the line width of a stroke (round
  // caps and joins; a zero width is one unit wide).
  bool contains(Point p) const;
  uint64_t revision() const { return revision_; }

  // What the commands paint, in order, for bounds, hit tests and painters. Each fill change starts a
  // batch: its fill, then the strokes drawn while it was open. Quadratic curves are raised to cubics.
  struct Segment {
    enum Kind { Move, Line, Curve } kind;
    Point c1, c2, p;
  };
  struct StrokeRun {
    LineStyle style;
    std::vector<Segment> segs;
  };
  struct Batch {
    enum class Fill { None, Solid, Picture } fill = Fill::None;
    Color color;
    std::shared_ptr<PictureAsset> picture;
    Matrix matrix;
    std::vector<Segment> fillPath;
    std::vector<StrokeRun> strokes;
  };
  std::vector<Batch> plan() const;
  // Whether nothing it draws can be seen (fills and lines all fully transparent): a hit area.
  bool paintsNothing() const;
  // The rectangle and colour, when all it draws is one solid axis-aligned rectangle without a line.
  struct SolidRect {
    Rect rect;
    Color color;
  };
  std::optional<SolidRect> soleRectangle() const;
  // Whether a path draws anything: one of only move-tos paints nothing.
  static bool paints(const std::vector<Segment>& segs);

 private:
  void push(Command c);
  std::vector<Command> commands_;
  uint64_t revision_ = 0;
  // What paintsNothing and soleRectangle found, for the revision they looked at: asked every frame.
  struct Look {
    uint64_t revision = UINT64_MAX;
    bool nothing = false;
    std::optional<SolidRect> sole;
  };
  const Look& look() const;
  static bool findsNothingPainted(const std::vector<Batch>& batches);
  static std::optional<SolidRect> findSoleRectangle(std::vector<Batch> batches);
  mutable Look look_;
};

}  // namespace lk
