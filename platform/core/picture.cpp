/*
 * Reads a picture once, when first needed, and answers size and hit questions from it. Asking an
 * asset for its width or height goes through load(), so it may read the file; a failed read leaves
 * a lasting fault and a size of 0 x 0.
 */
#include "picture.h"

#include <cmath>

namespace lk {

std::string PictureAsset::load() {
  if (loaded_) return failed_ ? fault_ : "";
  // Set before read() runs, so a size query from inside read() returns instead of recursing.
  loaded_ = true;
  fault_ = read();
  if (!fault_.empty()) {
    failed_ = true;
    width_ = height_ = 0;
  }
  return fault_;
}

double PictureAsset::width() {
  load();
  return width_;
}

double PictureAsset::height() {
  load();
  return height_;
}

namespace {

class UnreadPicture : public PictureAsset {
 public:
  UnreadPicture(std::string name, std::string path) : PictureAsset(std::move(name), std::move(path)) {}
  int alphaAt(Point, double, double) override { return 0; }

 protected:
  std::string read() override { return path() + ": no picture reader is installed"; }
};

}  // namespace

std::shared_ptr<PictureAsset> NoPictureReader::open(std::string name, std::string path) {
  return std::make_shared<UnreadPicture>(std::move(name), std::move(path));
}

void Picture::setAsset(std::shared_ptr<PictureAsset> a) {
  if (a == asset_) return;
  asset_ = std::move(a);
  invalidate();
}

Rect Picture::contentBounds() const {
  if (!asset_ || asset_->failed()) return {};
  return {0, 0, asset_->width(), asset_->height()};
}

bool Picture::contentContains(Point local) const {
  if (!asset_) return false;
  // Read at the scale the picture is shown at, where its raster is (or will be) anyway.
  Matrix m = fullMatrix();
  // The column lengths give the scale without the rotation: a = 0, b = 2 still yields 2.
  return asset_->alphaAt(local, std::hypot(m.a, m.b), std::hypot(m.c, m.d)) > 0;
}

}  // namespace lk
