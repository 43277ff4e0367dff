// Artwork pictures: SVG files rasterised once per device scale and cached, and loaded images.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "display_object.h"

typedef struct _RsvgHandle RsvgHandle;

namespace lk {

// Shared, per-picture data: the source and its rasters. One asset serves every Picture that shows it.
class PictureAsset {
 public:
  // An SVG file, parsed on first use.
  static std::shared_ptr<PictureAsset> fromSvgFile(std::string name, std::string path);
  // A decoded image or a code-made surface (takes a reference to it).
  static std::shared_ptr<PictureAsset> fromSurface(std::string name, cairo_surface_t* surface);
  ~PictureAsset();

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // Size in design units; parses the file when needed. 0 x 0 when it cannot be read.
  double width();
  double height();
  // Parses now; returns why the picture cannot be shown (without its path), empty on success.
  std::string load();
  bool failed() const { return failed_; }

  // A raster of the picture at scale (sx, sy): ceil(w*sx) x ceil(h*sy) pixels, premultiplied ARGB.
  // Cached per scale; the caller does not own it.
  cairo_surface_t* rasterAt(double sx, double sy);
  // The cached raster nearest to (sx, sy) or nullptr; sets the raster's own scale.
  cairo_surface_t* nearestRaster(double sx, double sy, double* rsx, double* rsy) const;
  bool hasRasterAt(double sx, double sy) const;
  // Alpha (0..255) at a point in design units, from a cached raster (made at scale 1 if none).
  int alphaAt(Point p);
  void dropRasters();
  // Drops the rasters that nobody asked for since the last call: once the stage has a new size, the
  // rasters of the old scales are of no more use.
  void dropUnusedRasters();
  size_t rasterCount() const { return rasters_.size(); }

 private:
  PictureAsset() = default;
  static long long key(double s) { return static_cast<long long>(s * 1000 + 0.5); }
  std::string name_, path_, error_;
  RsvgHandle* svg_ = nullptr;
  cairo_surface_t* image_ = nullptr;  // for non-SVG pictures
  bool loaded_ = false, failed_ = false;
  double width_ = 0, height_ = 0;
  std::map<std::pair<long long, long long>, cairo_surface_t*> rasters_;
  mutable std::set<std::pair<long long, long long>> used_;  // rasters asked for since dropUnusedRasters
};

// A display object that shows a picture asset with its top-left corner at its origin.
class Picture : public DisplayObject {
 public:
  explicit Picture(std::shared_ptr<PictureAsset> asset) : asset_(std::move(asset)) {}
  PictureAsset* asset() const { return asset_.get(); }
  const std::shared_ptr<PictureAsset>& sharedAsset() const { return asset_; }
  void setAsset(std::shared_ptr<PictureAsset> a);
  Rect contentBounds() const override;
  bool contentContains(Point local) const override;

 private:
  std::shared_ptr<PictureAsset> asset_;
};

}  // namespace lk
