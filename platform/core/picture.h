// Artwork pictures as the display tree sees them: a name, a size in design units and where they are
// opaque. Reading and drawing them belongs to the drawing library, which hands the asset library a
// PictureReader; the core never sees a pixel format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display_object.h"

namespace lk {

// Shared, per-picture data. One asset serves every Picture that shows it.
class PictureAsset {
 public:
  virtual ~PictureAsset() = default;
  PictureAsset(const PictureAsset&) = delete;
  PictureAsset& operator=(const PictureAsset&) = delete;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // Size in design units; reads the picture when needed. 0 x 0 when it cannot be read.
  double width();
  double height();
  // Reads now (once); returns the fault met, every time, or empty on success.
  std::string load();
  bool failed() const { return failed_; }
  // Alpha (0..255) at a point in design units of the picture shown at scale (sx, sy); 0 outside it.
  virtual int alphaAt(Point p, double sx, double sy) = 0;
  int alphaAt(Point p) { return alphaAt(p, 1, 1); }

 protected:
  PictureAsset(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  // Reads the picture and calls setSize; returns an error text, empty on success. Runs once.
  virtual std::string read() = 0;
  void setSize(double w, double h) {
    width_ = w;
    height_ = h;
  }
  // For pictures made whole (decoded images): no read() follows.
  void markRead(bool ok) {
    loaded_ = true;
    failed_ = !ok;
    if (!ok) fault_ = "'" + name_ + "' is not a picture";
  }
  bool readable() {
    load();
    return !failed_;
  }

 private:
  std::string name_, path_, fault_;
  bool loaded_ = false, failed_ = false;
  double width_ = 0, height_ = 0;
};

// A picture that a coming frame may show, at the device scale it would be shown at.
struct PictureAhead {
  std::shared_ptr<PictureAsset> asset;
  double sx = 1, sy = 1;
};

// Opens picture files for the asset library. The drawing library provides the real one.
class PictureReader {
 public:
  virtual ~PictureReader() = default;
  virtual std::shared_ptr<PictureAsset> open(std::string name, std::string path) = 0;
  // Pictures that coming frames may show, most likely first: a reader may make them ready away from
  // the frame path, so that the frame that shows them does not wait. Each call replaces the last.
  virtual void prepareAhead(std::vector<PictureAhead> pictures) { (void)pictures; }
  // Pictures the next frame shows, most urgent first: made ready at once, with every thread the
  // reader can spare, before those prepareAhead asks for, and not replaced by its calls.
  virtual void prepareFirst(std::vector<PictureAhead> pictures) { (void)pictures; }
  // The screen's size in pixels, so that a reader keeps about as many pixels as a few screens hold.
  virtual void screenResized(double width, double height) { (void)width, (void)height; }
};

// The stand-in when no reader is installed: every picture fails to load with a fault that says so.
class NoPictureReader : public PictureReader {
 public:
  std::shared_ptr<PictureAsset> open(std::string name, std::string path) override;
};

// A display object that shows a picture asset with its top-left corner at its origin.
class Picture : public DisplayObject {
 public:
  explicit Picture(std::shared_ptr<PictureAsset> asset) : asset_(std::move(asset)) {}
  PictureAsset* asset() const { return asset_.get(); }
  void setAsset(std::shared_ptr<PictureAsset> a);
  Rect contentBounds() const override;
  bool contentContains(Point local) const override;

 private:
  std::shared_ptr<PictureAsset> asset_;
};

}  // namespace lk
