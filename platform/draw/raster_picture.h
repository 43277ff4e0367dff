// Pictures drawn with cairo: SVG files rendered by librsvg once per device scale and cached, and
// decoded images.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"
#include "raster_ahead.h"
#include "raster_budget.h"

typedef struct _RsvgHandle RsvgHandle;

namespace lk {

// The rasters a frame asks for while it is listed, drawn together once it is, where the frame's thread
// drew them one after another: the bands of the large ones and the small ones whole share the band
// threads, each thread taking the next step as it comes free (a small picture's rasters all on one
// thread, since a parsed picture may not be drawn on two threads at once), and so does the work that
// waits for some of them (the shapes their pictures fill). Until then their surfaces hold nothing:
// nothing else may read them before draw() returns. For the drawing thread only, as the band threads
// it shares them among are.
class RasterBatch {
 public:
  RasterBatch() = default;
  RasterBatch(const RasterBatch&) = delete;
  RasterBatch& operator=(const RasterBatch&) = delete;
  ~RasterBatch();
  struct Job {
    RsvgHandle* svg;  // referenced while the job waits
    std::string path;
    double width, height, sx, sy;
    PatternGrain grain;
    int bands;     // 1 for a small raster
    bool replays;  // see replaysInBands
    cairo_surface_t* out;  // its pages not cleared (newKeptSurface), referenced while the job waits
    std::shared_ptr<PagePool> pages;
    BandPool* pool;  // the picture's band threads, if any
  };
  void add(Job job);
  // Work that waits for some of the batch's rasters (their surfaces as add() was given them; others are
  // ready already).
  struct After {
    std::vector<cairo_surface_t*> needs;
    std::function<void()> step;
  };
  // Draws every raster added and runs every `after` step, on the band threads of their pictures, the
  // threads of `shapes` and the calling one: a raster's replays start as soon as its own recording is
  // made, an after step as soon as the rasters it needs are drawn, while the others are still drawn.
  void draw(std::vector<After> after = {}, BandPool* shapes = nullptr);
  size_t size() const { return jobs_.size(); }

 private:
  void release();
  std::vector<Job> jobs_;
};

class RasterPicture : public PictureAsset {
 public:
  // An SVG file, parsed on first use; its rasters count against `budget` (one of its own if none).
  // Rasters may also be made ahead by `ahead`.
  static std::shared_ptr<RasterPicture> fromSvgFile(std::string name, std::string path,
                                                    std::shared_ptr<RasterBudget> budget = nullptr,
                                                    std::shared_ptr<RasterAhead> ahead = nullptr);
  // A decoded image or a code-made surface (takes a reference to it).
  static std::shared_ptr<RasterPicture> fromSurface(std::string name, cairo_surface_t* surface);
  ~RasterPicture() override;

  // A raster of the picture at scale (sx, sy): ceil(w*sx) x ceil(h*sy) pixels, premultiplied ARGB.
  // Cached per scale; the caller does not own it. With `later`, a raster not yet made is drawn by it
  // instead, when it next draws.
  cairo_surface_t* rasterAt(double sx, double sy, RasterBatch* later = nullptr);
  // The cached raster nearest to (sx, sy) or nullptr; sets the raster's own scale.
  cairo_surface_t* nearestRaster(double sx, double sy, double* rsx, double* rsy);
  // The smallest cached raster no smaller than (sx, sy) shrunk by `slack` (1/8: an eighth of an octave)
  // on either axis, or nullptr: shrunk or stretched that little it stays sharp, where a raster much
  // smaller stretched would smear.
  cairo_surface_t* coveringRaster(double sx, double sy, double slack, double* rsx, double* rsy);
  bool hasRasterAt(double sx, double sy);
  // Read from the nearest raster already made, else from a small tile around the point drawn at that
  // scale (a few are kept), never from a whole new raster.
  int alphaAt(Point p, double sx, double sy) override;
  using PictureAsset::alphaAt;
  void dropRasters();
  size_t rasterCount() const { return rasters_.size(); }
  size_t hitTileCount() const { return hitTiles_.size(); }
  const std::shared_ptr<RasterBudget>& budget() const { return budget_; }
  // The budget takes a raster back (it is made again when next asked for).
  void evictRaster(RasterBudget::Key key);
  // A raster made ahead for `key` (taken over; dropped when the picture already has one).
  void adoptRaster(RasterBudget::Key key, cairo_surface_t* surface);
  // The job that makes the raster at (sx, sy) ahead, and its size in bytes; false when there is
  // nothing to make (not an SVG file, unreadable, already made: `made` then tells which).
  bool aheadJob(double sx, double sy, RasterAhead::Job* job, size_t* bytes, bool* made);

 protected:
  std::string read() override;

 private:
  RasterPicture(std::string name, std::string path) : PictureAsset(std::move(name), std::move(path)) {}
  static long long key(double s) { return static_cast<long long>(s * 1000 + 0.5); }
  std::shared_ptr<RasterBudget> budget_;
  std::shared_ptr<RasterAhead> ahead_;
  std::weak_ptr<RasterPicture> self_;
  RsvgHandle* svg_ = nullptr;
  PatternGrain grain_;  // of its pattern tiles, so that they are drawn on whole pixels
  bool replays_ = false;  // drawn once and replayed when shared among band threads
  cairo_surface_t* image_ = nullptr;  // for non-SVG pictures
  std::map<std::pair<long long, long long>, cairo_surface_t*> rasters_;
  // Hit-test tiles, most recently used first.
  struct HitTile {
    long long ksx, ksy;  // scale keys
    int col, row;        // tile position in tiles at that scale
    cairo_surface_t* surface;
  };
  cairo_surface_t* hitTile(long long ksx, long long ksy, int col, int row);
  // Draws the whole picture at the context's transform.
  void paint(cairo_t* cr);
  std::vector<HitTile> hitTiles_;
};

// What the host gives the asset library: SVG files read as RasterPictures, their rasters under one
// budget.
class SvgPictureReader : public PictureReader {
 public:
  explicit SvgPictureReader(std::shared_ptr<RasterBudget> budget = std::make_shared<RasterBudget>())
      : budget_(std::move(budget)) {}
  std::shared_ptr<PictureAsset> open(std::string name, std::string path) override {
    return RasterPicture::fromSvgFile(std::move(name), std::move(path), budget_, ahead_);
  }
  // The pictures already made are kept from eviction first; the others are made on the worker in
  // order, as many as the budget holds beside what the last frame showed.
  void prepareAhead(std::vector<PictureAhead> pictures) override;
  // The same budget's rule, the pictures drawn at once on threads of their own (RasterAhead::first).
  void prepareFirst(std::vector<PictureAhead> pictures) override;
  void screenResized(double width, double height) override {
    budget_->setLimit(RasterBudget::limitForScreen(width, height));
  }
  const std::shared_ptr<RasterBudget>& budget() const { return budget_; }
  RasterAhead& ahead() { return *ahead_; }

 private:
  // The jobs for those not made yet that fit the budget beside what the last frame showed and `held`
  // bytes more; *reserving gets the room they take while they are made.
  std::vector<RasterAhead::Job> jobsFor(const std::vector<PictureAhead>& pictures, size_t held, size_t* reserving);
  std::shared_ptr<RasterBudget> budget_;
  std::shared_ptr<RasterAhead> ahead_ = std::make_shared<RasterAhead>();
};

}  // namespace lk
