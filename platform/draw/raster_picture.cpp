#include "raster_picture.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "image_header.h"
#include "svg_raster.h"

namespace lk {

namespace {

// Pixels needed for `units` at a scale; the epsilon keeps 100 * 1.0000001 from taking 101 pixels.
int pixelsFor(double units, double scale) {
  double px = std::ceil(units * scale - 1e-6);
  return px < 1 ? 0 : static_cast<int>(std::min(px, static_cast<double>(kMaxRasterSide + 1)));
}

// No raster over the cap is made, whatever the scale asked for: 0 x 0 instead.
void capRaster(int& pw, int& ph) {
  if (!withinRasterCap(pw, ph)) pw = ph = 0;
}

}  // namespace

std::shared_ptr<RasterPicture> RasterPicture::fromSvgFile(std::string name, std::string path,
                                                          std::shared_ptr<RasterBudget> budget,
                                                          std::shared_ptr<RasterAhead> ahead) {
  std::shared_ptr<RasterPicture> a(new RasterPicture(std::move(name), std::move(path)));
  a->ahead_ = std::move(ahead);
  a->self_ = a;
  // A picture read on its own keeps a budget of its own, so that it too drops the scales it is no
  // longer drawn at.
  a->budget_ = budget ? std::move(budget) : std::make_shared<RasterBudget>();
  return a;
}

std::shared_ptr<RasterPicture> RasterPicture::fromSurface(std::string name, cairo_surface_t* surface) {
  std::shared_ptr<RasterPicture> a(new RasterPicture(std::move(name), {}));
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
    a->markRead(false);
    return a;
  }
  a->markRead(true);
  a->image_ = cairo_surface_reference(surface);
  a->setSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  return a;
}

RasterPicture::~RasterPicture() {
  dropRasters();
  if (svg_) g_object_unref(svg_);
  if (image_) cairo_surface_destroy(image_);
}

std::string RasterPicture::read() {
  std::string why, text;
  svg_ = openSvgFile(path(), &why, &text);
  if (!svg_) return why;
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(svg_, &w, &h)) {
    // No absolute width and height: the view box gives the size.
    gboolean hasViewBox = FALSE;
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(svg_, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &vb);
    if (hasViewBox) w = vb.width, h = vb.height;
  }
  if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
    g_object_unref(svg_);
    svg_ = nullptr;
    return "the picture has no size (no width and height, nor a view box)";
  }
  if (!withinRasterCap(static_cast<long long>(std::ceil(w)), static_cast<long long>(std::ceil(h)))) {
    g_object_unref(svg_);
    svg_ = nullptr;
    std::ostringstream size;
    size << "the picture is " << w << " x " << h << " units, more than " << kMaxRasterSide << " a side or "
         << (kMaxRasterPixels >> 20) << " M pixels";
    return size.str();
  }
  setSize(w, h);
  grain_ = patternGrainOf(text);
  replays_ = replaysInBands(text);
  return "";
}

void RasterPicture::paint(cairo_t* cr) {
  if (svg_) {
    RsvgRectangle viewport{0, 0, width(), height()};
    GError* err = nullptr;
    if (!rsvg_handle_render_document(svg_, cr, &viewport, &err) && err) g_error_free(err);
  } else if (image_) {
    cairo_set_source_surface(cr, image_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
}

cairo_surface_t* RasterPicture::rasterAt(double sx, double sy, RasterBatch* later) {
  if (!readable() || !(sx > 0 && sy > 0)) return nullptr;
  if (ahead_) ahead_->deliver();
  auto k = std::make_pair(key(sx), key(sy));
  auto found = rasters_.find(k);
  // The worker may be making this one now: it is done sooner than a second drawing of it here.
  if (found == rasters_.end() && svg_ && ahead_ && ahead_->claim(this, k)) {
    ahead_->deliver();
    found = rasters_.find(k);
  }
  if (found != rasters_.end()) {
    if (budget_) budget_->used(this, k);
    return found->second;
  }
  // Drawn at the cache key's own scale, so every user of this raster sees the same pixels.
  double ksx = k.first / 1000.0, ksy = k.second / 1000.0;
  int pw = pixelsFor(width(), ksx), ph = pixelsFor(height(), ksy);
  capRaster(pw, ph);
  if (pw == 0 || ph == 0) return nullptr;
  // Room for the raster and for what drawing it takes a while: both are then made on pages kept.
  if (budget_)
    budget_->makeRoom(static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pw)) * ph +
                      (svg_ ? snappedDrawingBytes(width(), height(), ksx, ksy, pw, ph, grain_) : 0));
  cairo_surface_t* s = nullptr;
  if (svg_) {
    // The frame waits for this one: a large raster is shared among a few threads.
    int bands = static_cast<long long>(pw) * ph >= RasterAhead::kBandedPixels ? RasterAhead::kBands : 1;
    if (later) {
      BandPool* pool = ahead_ ? &ahead_->bands() : nullptr;
      const auto& pages = budget_ ? budget_->pages() : nullptr;
      // Its pages neither cleared nor made writable here: each of the threads that draw it clears the
      // rows it draws first, all at once.
      s = newKeptSurface(pw, ph, false, pages, false);
      if (s)
        later->add({g_object_ref(svg_), path(), width(), height(), ksx, ksy, grain_, pool ? bands : 1, replays_,
                    cairo_surface_reference(s), pages, pool});
    } else {
      s = RasterAhead::draw(svg_, path(), width(), height(), k, pw, ph, grain_, bands,
                            ahead_ ? &ahead_->bands() : nullptr, (budget_ ? budget_->pages() : nullptr), replays_);
    }
  } else {
    s = newKeptSurface(pw, ph, false, (budget_ ? budget_->pages() : nullptr));
    if (!s) return nullptr;
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, ksx, ksy);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
  }
  if (!s) return nullptr;
  rasters_[k] = s;
  if (budget_) budget_->added(this, k, static_cast<size_t>(cairo_image_surface_get_stride(s)) * ph);
  return s;
}

cairo_surface_t* RasterPicture::nearestRaster(double sx, double sy, double* rsx, double* rsy) {
  if (ahead_) ahead_->deliver();
  cairo_surface_t* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity();
  if (!(sx > 0 && sy > 0)) return nullptr;
  RasterBudget::Key bestKey{};
  for (const auto& [k, s] : rasters_) {
    // Distance in octaves, so 2x and 0.5x are equally far from 1x.
    double d = std::abs(std::log2(k.first / 1000.0 / sx)) + std::abs(std::log2(k.second / 1000.0 / sy));
    if (d < bestDist) {
      bestDist = d;
      best = s;
      bestKey = k;
      if (rsx) *rsx = k.first / 1000.0;
      if (rsy) *rsy = k.second / 1000.0;
    }
  }
  if (best && budget_) budget_->used(this, bestKey);
  return best;
}

cairo_surface_t* RasterPicture::coveringRaster(double sx, double sy, double slack, double* rsx, double* rsy) {
  if (ahead_) ahead_->deliver();
  if (!(sx > 0 && sy > 0)) return nullptr;
  double least = std::exp2(-slack);
  long long kx = key(sx * least), ky = key(sy * least);
  const std::pair<const RasterBudget::Key, cairo_surface_t*>* best = nullptr;
  for (const auto& entry : rasters_) {
    const auto& k = entry.first;
    if (k.first < kx || k.second < ky) continue;
    if (!best || double(k.first) * k.second < double(best->first.first) * best->first.second) best = &entry;
  }
  if (!best) return nullptr;
  *rsx = best->first.first / 1000.0;
  *rsy = best->first.second / 1000.0;
  if (budget_) budget_->used(this, best->first);
  return best->second;
}

bool RasterPicture::hasRasterAt(double sx, double sy) {
  if (ahead_) ahead_->deliver();
  return rasters_.count({key(sx), key(sy)}) > 0;
}

void RasterPicture::adoptRaster(RasterBudget::Key k, cairo_surface_t* surface) {
  if (!surface) return;
  if (rasters_.count(k)) {
    cairo_surface_destroy(surface);
    return;
  }
  rasters_[k] = surface;
  if (budget_)
    budget_->added(this, k,
                   static_cast<size_t>(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface));
}

bool RasterPicture::aheadJob(double sx, double sy, RasterAhead::Job* job, size_t* bytes, bool* made) {
  *made = false;
  if (!readable() || !svg_ || !(sx > 0 && sy > 0)) return false;
  auto k = std::make_pair(key(sx), key(sy));
  int pw = pixelsFor(width(), k.first / 1000.0), ph = pixelsFor(height(), k.second / 1000.0);
  capRaster(pw, ph);
  if (pw == 0 || ph == 0) return false;
  *bytes = static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pw)) * ph;
  if (rasters_.count(k)) {
    *made = true;
    if (budget_) budget_->used(this, k);
    return false;
  }
  *job = RasterAhead::Job{self_, this, path(), width(), height(), k, pw, ph, grain_, (budget_ ? budget_->pages() : nullptr),
                          replays_};
  return true;
}

RasterBatch::~RasterBatch() { release(); }

void RasterBatch::add(Job job) { jobs_.push_back(std::move(job)); }

void RasterBatch::release() {
  for (Job& j : jobs_) {
    g_object_unref(j.svg);
    cairo_surface_destroy(j.out);
  }
  jobs_.clear();
}

namespace {

// What after steps wait for: one raster, or a picture's small rasters drawn one after another.
struct RasterWork {
  std::vector<cairo_surface_t*> outs;
  std::unique_ptr<SvgRasterSteps> steps;  // a large raster's, until it is drawn
  std::atomic<int> left{0};               // of its steps in the round running
  std::vector<std::atomic<int>*> waiting;  // the after steps' counts of drawings still to come
  std::vector<size_t> waitingIndex;
};

}  // namespace

void RasterBatch::draw(std::vector<After> after, BandPool* shapes) {
  if (jobs_.empty() && after.empty()) return;
  BandPool* pool = nullptr;
  std::map<RsvgHandle*, int> uses;
  for (const Job& j : jobs_) {
    pool = pool ? pool : j.pool;
    ++uses[j.svg];
  }
  // The shapes' threads, if there are any, help with the rasters too.
  BandPool* more = pool && shapes != pool ? shapes : nullptr;
  if (!pool) pool = shapes;
  // A few small rasters and shapes are drawn sooner than the threads wake.
  constexpr size_t kSharedAfter = 4;
  long long pixels = 0;
  bool large = false;
  for (const Job& j : jobs_) {
    pixels += static_cast<long long>(cairo_image_surface_get_width(j.out)) * cairo_image_surface_get_height(j.out);
    large = large || j.bands > 1;
  }
  if (!large && pixels < RasterAhead::kBandedPixels && after.size() < kSharedAfter) pool = more = nullptr;

  // A parsed picture is drawn by one step at a time: the large rasters' steps read their own unless no
  // other raster of the batch draws it, and what must draw with it regardless waits its turn.
  std::map<RsvgHandle*, std::mutex> handleLocks;
  std::vector<std::unique_ptr<RasterWork>> drawings;
  std::map<cairo_surface_t*, RasterWork*> drawingOf;
  std::map<RsvgHandle*, RasterWork*> smallOf;
  std::vector<RsvgHandle*> smallOrder;
  std::vector<const Job*> smallJobs;
  for (const Job& j : jobs_) {
    if (j.bands > 1) {
      auto d = std::make_unique<RasterWork>();
      d->outs = {j.out};
      d->steps = std::make_unique<SvgRasterSteps>(j.out, j.svg, uses[j.svg] == 1, j.path, j.width, j.height, j.sx,
                                                  j.sy, j.grain, j.bands, j.pages, j.replays, false,
                                                  &handleLocks[j.svg]);
      drawingOf[j.out] = d.get();
      drawings.push_back(std::move(d));
      continue;
    }
    RasterWork*& d = smallOf[j.svg];
    if (!d) {
      drawings.push_back(std::make_unique<RasterWork>());
      d = drawings.back().get();
      smallOrder.push_back(j.svg);
    }
    d->outs.push_back(j.out);
    drawingOf[j.out] = d;
    smallJobs.push_back(&j);
  }

  // Each after step waits for the distinct drawings it needs.
  std::vector<std::atomic<int>> missing(after.size());
  for (size_t i = 0; i < after.size(); ++i) {
    std::vector<RasterWork*> needed;
    for (cairo_surface_t* s : after[i].needs)
      if (auto found = drawingOf.find(s); found != drawingOf.end()) needed.push_back(found->second);
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    missing[i] = static_cast<int>(needed.size());
    for (RasterWork* d : needed) {
      d->waiting.push_back(&missing[i]);
      d->waitingIndex.push_back(i);
    }
  }

  StepQueue queue;
  // A drawing done: its pixels handed on, and the after steps that waited for it last run next.
  auto finished = [&](RasterWork& d) {
    d.steps.reset();
    for (cairo_surface_t* out : d.outs) cairo_surface_flush(out);
    std::vector<std::function<void()>> ready;
    for (size_t k = 0; k < d.waiting.size(); ++k)
      if (--*d.waiting[k] == 0) ready.push_back(after[d.waitingIndex[k]].step);
    queue.postFirst(std::move(ready));
  };
  // A large raster's round of steps, each counted off; the last one of the first round asks for the
  // second, which goes before anything else waiting: the frame waits on it most.
  std::function<void(RasterWork&, std::vector<std::function<void()>>, bool)> round =
      [&](RasterWork& d, std::vector<std::function<void()>> steps, bool first) {
        if (steps.empty()) {
          if (first)
            round(d, d.steps->second(), false);
          else
            finished(d);
          return;
        }
        d.left = static_cast<int>(steps.size());
        std::vector<std::function<void()>> counted;
        for (auto& step : steps)
          counted.push_back([&d, &round, &finished, step = std::move(step), first] {
            step();
            if (--d.left != 0) return;
            if (first)
              round(d, d.steps->second(), false);
            else
              finished(d);
          });
        if (first) {
          for (auto& c : counted) queue.post(std::move(c));
        } else {
          queue.postFirst(std::move(counted));
        }
      };

  // The large ones' steps first, since they take longest, and of those the recordings, which the
  // most steps of the second round wait for; then the small ones a picture at a time; then the after
  // steps that wait for nothing.
  std::vector<RasterWork*> order;
  for (auto& d : drawings)
    if (d->steps && d->steps->recordsFirst()) order.push_back(d.get());
  for (auto& d : drawings)
    if (d->steps && !d->steps->recordsFirst()) order.push_back(d.get());
  for (RasterWork* d : order) round(*d, d->steps->first(), true);
  for (RsvgHandle* svg : smallOrder) {
    RasterWork* drawing = smallOf[svg];
    std::vector<const Job*> mine;
    for (const Job* j : smallJobs)
      if (j->svg == svg) mine.push_back(j);
    std::mutex* lock = &handleLocks[svg];
    queue.post([drawing, mine, lock, &finished] {
      {
        std::lock_guard hold(*lock);
        for (const Job* j : mine)
          drawSvgRasterInto(j->out, j->svg, j->path, j->width, j->height, j->sx, j->sy, j->grain, 1, nullptr, j->pages,
                            false, false);
      }
      finished(*drawing);
    });
  }
  for (size_t i = 0; i < after.size(); ++i)
    if (missing[i] == 0) queue.post(after[i].step);
  queue.run(pool, more);
  release();
}

std::vector<RasterAhead::Job> SvgPictureReader::jobsFor(const std::vector<PictureAhead>& pictures, size_t held,
                                                        size_t* reserving) {
  ahead_->deliver();
  std::vector<RasterAhead::Job> jobs;
  std::vector<size_t> sizes;
  // Those already made are marked used first, so that rasters made ahead push out older ones only.
  for (const PictureAhead& p : pictures) {
    auto* pic = dynamic_cast<RasterPicture*>(p.asset.get());
    if (!pic) continue;
    RasterAhead::Job job;
    size_t bytes = 0;
    bool made = false;
    // The scale as the renderer asks for it: kept to the raster cache's grain of 1/1000.
    double sx = std::round(p.sx * 1000) / 1000, sy = std::round(p.sy * 1000) / 1000;
    if (pic->aheadJob(sx, sy, &job, &bytes, &made)) {
      jobs.push_back(std::move(job));
      sizes.push_back(bytes);
    }
  }
  // What the last frame showed and what is kept stays; the rest of the budget is for the new ones.
  held += budget_->bytesUsedSince(budget_->frame() > 0 ? budget_->frame() - 1 : 0);
  size_t room = budget_->limit() > held ? budget_->limit() - held : 0;
  // The worker draws one at a time: room for the largest picture it draws on whole tiles is room
  // enough for all of them.
  size_t taken = 0, drawing = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const RasterAhead::Job& j = jobs[i];
    size_t d = std::max(drawing, snappedDrawingBytes(j.width, j.height, j.key.first / 1000.0, j.key.second / 1000.0,
                                                     j.pixelWidth, j.pixelHeight, j.grain));
    if (taken + sizes[i] + d > room) {
      jobs.resize(i);
      break;
    }
    taken += sizes[i];
    drawing = d;
  }
  *reserving = jobs.empty() ? 0 : taken + drawing;
  return jobs;
}

void SvgPictureReader::prepareAhead(std::vector<PictureAhead> pictures) {
  size_t first = ahead_->firstBytes(), bytes = 0;
  auto jobs = jobsFor(pictures, first, &bytes);
  // The worker's rasters, waiting to be handed over, are memory too, and so is what it draws on;
  // the first frame's, still to come, as well.
  budget_->reserve(first + bytes);
  ahead_->replace(std::move(jobs));
}

void SvgPictureReader::prepareFirst(std::vector<PictureAhead> pictures) {
  size_t bytes = 0;
  auto jobs = jobsFor(pictures, budget_->reserved(), &bytes);
  budget_->reserve(budget_->reserved() + bytes);
  ahead_->first(std::move(jobs));
}

namespace {
constexpr int kHitTileSide = 32;  // pixels
constexpr size_t kHitTilesKept = 4;

int alphaOf(cairo_surface_t* s, int x, int y) {
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) return 0;
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] >> 24;
}
}  // namespace

cairo_surface_t* RasterPicture::hitTile(long long ksx, long long ksy, int col, int row) {
  for (size_t i = 0; i < hitTiles_.size(); ++i) {
    HitTile& t = hitTiles_[i];
    if (t.ksx == ksx && t.ksy == ksy && t.col == col && t.row == row) {
      std::rotate(hitTiles_.begin(), hitTiles_.begin() + i, hitTiles_.begin() + i + 1);
      return hitTiles_.front().surface;
    }
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kHitTileSide, kHitTileSide);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // The same drawing as a raster at that scale, shifted so that only this tile's pixels are made.
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, -col * kHitTileSide, -row * kHitTileSide);
  cairo_scale(cr, ksx / 1000.0, ksy / 1000.0);
  paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  if (hitTiles_.size() >= kHitTilesKept) {
    cairo_surface_destroy(hitTiles_.back().surface);
    hitTiles_.pop_back();
  }
  hitTiles_.insert(hitTiles_.begin(), HitTile{ksx, ksy, col, row, s});
  return s;
}

int RasterPicture::alphaAt(Point p, double sx, double sy) {
  // Written so that a point that is not a number is outside too.
  if (!readable() || !(p.x >= 0 && p.y >= 0 && p.x < width() && p.y < height())) return 0;
  if (!(sx > 0 && sy > 0)) sx = sy = 1;
  double rsx = 1, rsy = 1;
  if (cairo_surface_t* s = nearestRaster(sx, sy, &rsx, &rsy))
    return alphaOf(s, static_cast<int>(p.x * rsx), static_cast<int>(p.y * rsy));
  long long ksx = std::max(1LL, key(sx)), ksy = std::max(1LL, key(sy));
  int x = static_cast<int>(p.x * ksx / 1000.0), y = static_cast<int>(p.y * ksy / 1000.0);
  cairo_surface_t* tile = hitTile(ksx, ksy, x / kHitTileSide, y / kHitTileSide);
  return tile ? alphaOf(tile, x % kHitTileSide, y % kHitTileSide) : 0;
}

void RasterPicture::evictRaster(RasterBudget::Key key) {
  auto it = rasters_.find(key);
  if (it == rasters_.end()) return;
  cairo_surface_destroy(it->second);
  rasters_.erase(it);
}

void RasterPicture::dropRasters() {
  for (auto& [k, s] : rasters_) {
    if (budget_) budget_->removed(this, k);
    cairo_surface_destroy(s);
  }
  rasters_.clear();
  for (auto& t : hitTiles_) cairo_surface_destroy(t.surface);
  hitTiles_.clear();
}

}  // namespace lk
