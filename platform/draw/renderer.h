// Drawing the display tree with cairo, and off-screen pictures.
//
// Pictures are rasterised once per device scale and cached; while an object's scale keeps changing (a
// tween) the nearest cached raster is drawn scaled, and the exact raster is made once the scale holds
// still for a frame. Axis-aligned pictures are composited at whole device pixels.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display_object.h"
#include "band_pool.h"
#include "draw_list.h"
#include "geom.h"
#include "raster_picture.h"
#include "sketch.h"
#include "sketch_painter.h"

namespace lk {

class Picture;
class RasterBudget;
class TextBox;

struct RenderOptions {
  bool ignoreRootAlpha = false;  // off-screen draws ignore the source's own alpha and visibility
  bool opaquePaint = false;      // every paint counts as opaque: pixel alpha is coverage only
};

class Renderer {
 public:
  // Draws `root` and its subtree under `base` (the root's space to device pixels). The root's own
  // transform is applied on top of base unless it is the stage.
  void render(cairo_t* cr, const DisplayObject& root, const Matrix& base);
  // Draws `obj` with `m` as its complete transform to the device (its own transform is replaced).
  void renderObject(cairo_t* cr, const DisplayObject& obj, const Matrix& m, RenderOptions options = {});
  // Builds the frame of `root` under `base` (as render) for a compositor on a width x height device:
  // pictures give their rasters; each code-made shape and text field is rasterised once per look
  // (revision, scale, rotation, position within a pixel) and kept while drawn; a glow is blurred
  // again only when the object or its transform changes; a turned object of several parts is
  // flattened into one raster (listFlattened). A clip
  // becomes the device pixels of its bounding box.
  void build(DrawList& out, const DisplayObject& root, const Matrix& base, int width, int height);
  // Call once per presented frame: lets pictures whose scale held still get their exact raster.
  void endFrame();

  // Counts of the current frame, or of the last one after endFrame.
  struct Stats {
    int rasterised = 0;  // SVG rasterisations this frame
    int pictures = 0;    // pictures drawn this frame
    int standIns = 0;    // of those, drawn from a raster of another scale while theirs changed
    int composed = 0;    // turned objects flattened into a raster anew this frame
    int glows = 0;       // glows blurred anew this frame
  };
  const Stats& stats() const { return stats_; }
  // Whether the last frame drew a stand-in raster: drawn again once its scale holds, it gets the
  // exact one. Hosts draw that frame even when nothing else changed (after a resize, a scale tween).
  bool wantsAnotherFrame() const { return stats_.standIns > 0; }

 private:
  struct TextLayout;
  struct Shape;
  struct Flat;
  struct KeptGlow;
  struct ListState {
    DrawList* out;
    std::optional<PixelRect> clip;
    Rect visible;  // device area a quad can show in
  };
  struct Glow {
    cairo_surface_t* mask = nullptr;  // A8, owned by the caller
    int x = 0, y = 0;
  };
  // mayFlatten false: obj is listed part by part even when turned (it is being flattened).
  void listTree(ListState& s, const DisplayObject& obj, const Matrix& m, double alpha, bool mayFlatten = true);
  // A turned object with several things to draw is listed upright at its scale and composed into one
  // raster, again only when what it is made of changes, which is placed turned: one resampling a frame
  // instead of one per part, and nothing drawn anew while it only swings. False where that does not
  // apply (it is then listed part by part).
  bool listFlattened(ListState& s, const DisplayObject& obj, const Matrix& m, double alpha);
  void composePending();
  // The glow of obj under what it listed from `at` on, blurred again only when it or what it listed
  // changes.
  void listGlow(ListState& s, const DisplayObject& obj, const Matrix& m, double alpha, size_t at);
  void listShape(ListState& s, const DisplayObject& obj, int kind, const Matrix& m, double alpha);
  // A code-made shape or text field drawn under `at` into a new width x height raster (while a frame
  // is listed, a shape's raster is painted at the end of the listing).
  cairo_surface_t* rasteriseShape(const TextBox* field, const Sketch* sketch, const Matrix& at, int width, int height);
  void listSolid(ListState& s, const DisplayObject& obj, const Sketch::SolidRect& solid, const Matrix& m,
                 double alpha);
  // The raster to draw a picture with under m (nullptr: nothing shows), and the scale it was made at.
  cairo_surface_t* pictureRaster(const Picture& pic, const Matrix& m, const Rect& visible, double* rsx,
                                 double* rsy);
  Glow makeGlow(const DisplayObject& obj, const Matrix& m, RenderOptions o, const Rect& visible);
  TextLayout& layoutFor(const TextBox& field);
  void drawTree(cairo_t* cr, const DisplayObject& obj, const Matrix& m, double alpha, RenderOptions o,
                bool withGlow = true);
  void drawContent(cairo_t* cr, const DisplayObject& obj, const Matrix& m, double alpha, RenderOptions o);
  void drawPicture(cairo_t* cr, const Picture& pic, const Matrix& m, double alpha, RenderOptions o);
  void drawText(cairo_t* cr, const TextBox& field, const Matrix& m, double alpha, RenderOptions o);
  void drawGlow(cairo_t* cr, const DisplayObject& obj, const Matrix& m, double alpha, RenderOptions o);
  void beginFrameIfNew();
  // Shapes listed in this frame whose rasters are still to be painted, with the rasters of their
  // picture fills.
  struct PendingPaint {
    cairo_surface_t* surface;
    const Sketch* sketch;
    Matrix at;
    std::vector<std::pair<PictureFill, cairo_surface_t*>> rasters;
  };
  void paintPending();
  bool deferring_ = false;
  std::vector<PendingPaint> pending_;
  // For shapes when no raster of the frame has band threads: made when a frame first has several.
  std::unique_ptr<BandPool> painters_;
  // The rasters a frame listed, drawn with its shapes once it is listed.
  RasterBatch rastersLater_;
  Stats stats_;
  // The raster budgets of the pictures drawn this frame: told at its end that the frame is over.
  std::vector<std::shared_ptr<RasterBudget>> budgets_;
  bool frameEnded_ = true;  // the next draw starts a frame's stats afresh
  // Scales asked for per picture in the last and in this frame (the stable-scale rule).
  std::map<const void*, std::pair<double, double>> lastScale_, thisScale_;
  // Pango layouts per text field; those not drawn in a frame are dropped at its end.
  std::map<const void*, std::shared_ptr<TextLayout>> textLayouts_;
  // Rasterised shapes and text for draw lists, per object and kind; those not listed in a frame are
  // dropped at its end.
  std::map<std::pair<const void*, int>, std::shared_ptr<Shape>> shapes_;
  // Flattened objects, per object; those not listed in a frame are dropped at its end. Those new in
  // a frame are composed at the end of its listing, once the shapes they hold are painted.
  std::map<const void*, std::shared_ptr<Flat>> flats_;
  std::vector<std::shared_ptr<Flat>> composing_;
  // Glows of objects listed, per object; those not listed in a frame are dropped at its end.
  std::map<const void*, std::shared_ptr<KeptGlow>> glows_;
};

// An off-screen picture: opaque or transparent pixels on a cairo image surface.
class Bitmap {
 public:
  Bitmap(int width, int height, bool transparent = false, uint32_t fillArgb = 0xFF000000);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  int width() const { return width_; }
  int height() const { return height_; }
  cairo_surface_t* surface() const { return surface_; }
  // 0xAARRGGBB, unpremultiplied.
  uint32_t argbAt(int x, int y) const;
  void setArgbAt(int x, int y, uint32_t argb);
  // Renders `source` under `m` (its complete transform into this picture), passing each painted
  // pixel's colour through `ct` and combining it with what is here by `mode`. Coverage (smoothed
  // edges) blends between the old and the new colour.
  void draw(const DisplayObject& source, const Matrix& m, const ColorTransform& ct = {},
            BlendMode mode = BlendMode::Normal);
  // Bounds of the pixels whose value & mask equals colour (findColour) or differs from it.
  Rect boundsOfColour(uint32_t mask, uint32_t colour, bool findColour = true) const;
  bool savePng(const std::string& path) const;

 private:
  int width_, height_;
  bool transparent_;
  cairo_surface_t* surface_;
};

}  // namespace lk
