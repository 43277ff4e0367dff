// Pictures drawn with cairo: SVG files rendered by librsvg once per device scale and cached, and
// decoded images.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

#include "picture.h"

typedef struct _RsvgHandle RsvgHandle;

namespace lk {

class RasterPicture : public PictureAsset {
 public:
  // An SVG file, parsed on first use.
  static std::shared_ptr<RasterPicture> fromSvgFile(std::string name, std::string path);
  // A decoded image or a code-made surface (takes a reference to it).
  static std::shared_ptr<RasterPicture> fromSurface(std::string name, cairo_surface_t* surface);
  ~RasterPicture() override;

  // A raster of the picture at scale (sx, sy): ceil(w*sx) x ceil(h*sy) pixels, premultiplied ARGB.
  // Cached per scale; the caller does not own it.
  cairo_surface_t* rasterAt(double sx, double sy);
  // The cached raster nearest to (sx, sy) or nullptr; sets the raster's own scale.
  cairo_surface_t* nearestRaster(double sx, double sy, double* rsx, double* rsy) const;
  bool hasRasterAt(double sx, double sy) const;
  // From a cached raster (made at scale 1 if none).
  int alphaAt(Point p) override;
  void dropRasters();
  size_t rasterCount() const { return rasters_.size(); }

 protected:
  std::string read() override;

 private:
  RasterPicture(std::string name, std::string path) : PictureAsset(std::move(name), std::move(path)) {}
  static long long key(double s) { return static_cast<long long>(s * 1000 + 0.5); }
  RsvgHandle* svg_ = nullptr;
  cairo_surface_t* image_ = nullptr;  // for non-SVG pictures
  std::map<std::pair<long long, long long>, cairo_surface_t*> rasters_;
};

// What the host gives the asset library: SVG files read as RasterPictures.
class SvgPictureReader : public PictureReader {
 public:
  std::shared_ptr<PictureAsset> open(std::string name, std::string path) override {
    return RasterPicture::fromSvgFile(std::move(name), std::move(path));
  }
};

}  // namespace lk
