// How an SVG picture becomes a raster, on whichever thread draws it.
//
// Pattern fills are cheap to rasterise only when their tiles land on whole device pixels: at other
// scales every filled pixel is resampled from the tile (a picture of 800 x 480 units with a patterned
// wall takes 150 ms at 2.4 x 2.25, 10 ms at 2.5 x 2.25). So a picture with patterns is drawn at the
// nearest larger scale where its tiles land on whole pixels and resampled once to the asked scale.
// A large raster may also be drawn in bands on several threads at once, so that the frame that needs
// it waits for a fraction of the whole.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "band_pool.h"
#include "page_pool.h"

typedef struct _RsvgHandle RsvgHandle;

namespace lk {

// The SVG file at `path` parsed for drawing, or nullptr with the reason in *why: a regular file within
// the picture cap; no entity declarations (a few lines of them expand without end); every image inside
// it a PNG, JPEG or GIF within the raster cap, embedded or a regular file beside it. Its text into
// *text when asked for.
RsvgHandle* openSvgFile(const std::string& path, std::string* why, std::string* text = nullptr);

// The largest length, in the picture's own units, that every pattern tile's size and offset is a
// whole multiple of, per axis; 0 when the picture has no patterns (or patterns this cannot snap:
// tiles sized by the filled shape, rotated or scaled tiles).
struct PatternGrain {
  double x = 0, y = 0;
};
PatternGrain patternGrainOf(const std::string& svgText);

// Whether the picture draws the same through a recording of it replayed on any thread: plain shapes,
// gradients and clips only. Patterns, images, text, filters, masks, markers, reused elements and
// translucent groups are drawn through surfaces of their own, which bands replayed at once may not share.
bool replaysInBands(const std::string& svgText);

// The scale at or a little above `scale` at which lengths that are multiples of `grain` take whole
// pixels; `scale` itself when there is no grain or the nearest such scale is too far above.
double snappedScale(double scale, double grain);

// A new, clear pw x ph surface (ARGB unless `format` says otherwise) for a raster that is kept, or a
// frame (nullptr when there is no memory for it). Its pixels are pages of its own, handed back to the system when it is destroyed: in the
// shared heap a long-kept raster pins the memory around it, and the heap keeps what the temporaries of
// drawing left there long after they are gone. `prefault` makes every page writable at once. With a
// pool the pages come from it and go back to it; `clear` false leaves pages kept there as they were,
// for a caller that paints every pixel.
cairo_surface_t* newKeptSurface(int pw, int ph, bool prefault = false, const std::shared_ptr<PagePool>& pool = nullptr,
                                bool clear = true, cairo_format_t format = CAIRO_FORMAT_ARGB32);

// The memory drawSvgRaster takes besides the raster it returns, while it draws: for a snapped
// picture, the picture drawn on whole tiles before it is resampled; 0 for others.
size_t snappedDrawingBytes(double width, double height, double sx, double sy, int pw, int ph, PatternGrain grain);

// `svg` (width x height units) drawn at (sx, sy) into a new pw x ph ARGB surface, or nullptr when
// there is no memory for it. With bands > 1 and a pool the rows are shared among that many of its
// threads. A parsed picture may not be shared between threads: a picture that `replays` (see
// replaysInBands) is drawn once into a recording of each band's rows, replayed on the threads; any
// other is read again from `path` by each band's thread.
cairo_surface_t* drawSvgRaster(RsvgHandle* svg, const std::string& path, double width, double height,
                               double sx, double sy, int pw, int ph, PatternGrain grain, int bands = 1,
                               BandPool* pool = nullptr, const std::shared_ptr<PagePool>& pages = nullptr,
                               bool replays = false);
// The same in two steps: the surface, not yet drawn (nullptr when there is no memory for it), then the
// picture drawn into it, on any thread, given the same arguments (`cleared` false: into a surface of
// kept pages not cleared, such as newKeptSurface makes without clearing; see SvgRasterSteps).
cairo_surface_t* newSvgRaster(int pw, int ph, double sx, double sy, PatternGrain grain, int bands = 1,
                              BandPool* pool = nullptr, const std::shared_ptr<PagePool>& pages = nullptr);
void drawSvgRasterInto(cairo_surface_t* out, RsvgHandle* svg, const std::string& path, double width, double height,
                       double sx, double sy, PatternGrain grain, int bands = 1, BandPool* pool = nullptr,
                       const std::shared_ptr<PagePool>& pages = nullptr, bool replays = false, bool cleared = true);

// A raster drawn in two rounds of steps, each step on any thread, several at once: every step of
// first() done before second() is asked for (on the thread that made the steps), and every step of
// that before the steps are destroyed there. The pixels do not depend on which thread runs which
// step. `out` is from newSvgRaster; `svg` is drawn by one step at a time, and only when `handleFree`
// (no other drawing uses it meanwhile); the other steps read their own from `path`. Bands > 1 share
// the rows out: a picture that `replays` (see replaysInBands) is drawn once into a recording of each
// strip of rows and the strips replayed, any other is read again for each band. `cleared`: out's pages
// are clear already (newSvgRaster); else each step clears the rows it draws before drawing them, so
// that the pages are written first, and by the steps' threads at once.
class SvgRasterSteps {
 public:
  // `handleLock`, when given, is held while `svg` draws, for other drawing that may use it meanwhile.
  SvgRasterSteps(cairo_surface_t* out, RsvgHandle* svg, bool handleFree, std::string path, double width,
                 double height, double sx, double sy, PatternGrain grain, int bands,
                 const std::shared_ptr<PagePool>& pages, bool replays, bool cleared,
                 std::mutex* handleLock = nullptr);
  ~SvgRasterSteps();
  SvgRasterSteps(const SvgRasterSteps&) = delete;
  SvgRasterSteps& operator=(const SvgRasterSteps&) = delete;
  std::vector<std::function<void()>> first();
  std::vector<std::function<void()>> second();
  // Whether the first round is one recording, which the second round's replays all wait for.
  bool recordsFirst() const { return replays_; }

 private:
  std::pair<int, int> rows(int i, int of) const;
  void clearRows(int y0, int y1) const;
  void drawRows(RsvgHandle* svg, int y0, int y1) const;
  void drawOwnRows(int y0, int y1) const;  // with svg_, under handleLock_
  // Rows of out_ as they are finally drawn: whether each is opaque, told to the raster once all are.
  void noteRows(int y0, int y1);
  void record();
  cairo_surface_t* out_;
  cairo_surface_t* target_;  // out_, or the picture drawn on whole tiles
  cairo_surface_t* snapped_ = nullptr;
  RsvgHandle* svg_;
  bool handleFree_;
  std::mutex* handleLock_;
  std::string path_;
  double width_, height_, tx_ = 1, ty_ = 1, rx_ = 1, ry_ = 1;
  bool cleared_;
  int bands_ = 1;
  bool replays_ = false, recorded_ = false;
  std::vector<char> missed_;  // bands whose thread could not read the picture
  std::vector<unsigned char> rowOpacity_;  // of out_: 0 not drawn yet, 1 opaque, 2 not
  std::vector<cairo_surface_t*> recordings_;
};
// Each step run once, on the threads of `pool` and the calling one, taken as threads come free.
void runSteps(const std::vector<std::function<void()>>& steps, BandPool* pool);

// `from` scaled by (rx, ry) into every pixel of `to` (smoothed, its edges padded), in a few bands of
// rows, shared among the threads of `pool` when there is one: every pixel comes out the same either way.
constexpr int kResampleBands = 4;
void resampleRaster(cairo_surface_t* from, cairo_surface_t* to, double rx, double ry, BandPool* pool = nullptr);

}  // namespace lk
