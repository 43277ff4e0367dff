// Loading a picture from an address into a display container. The container shows the picture, with
// its top-left corner at the container's origin, once it has arrived and been decoded (PNG, JPEG, GIF
// or anything else gdk-pixbuf reads), and then sends Complete; a failed transfer or an unreadable
// answer sends IoError and leaves the container empty.
#pragma once

#include <memory>
#include <string>

#include "display_object.h"
#include "net.h"
#include "raster_picture.h"

namespace lk {

class ImageLoader : public Group {
 public:
  // Images larger than this many pixels a side are refused: an answer must not exhaust memory.
  static constexpr int kMaxSide = 4096;

  ~ImageLoader() override;
  // Starts a load (http or https only); a load already under way is dropped. Subscribe first: an
  // address that is refused sends IoError at once.
  void load(Net& net, const std::string& url);
  Picture* content() const { return content_.get(); }
  bool loading() const { return request_ != 0; }

  // Decodes image file bytes to a premultiplied ARGB32 surface; nullptr when they are not a picture.
  // The caller destroys the surface.
  static cairo_surface_t* decode(const std::string& bytes);

 protected:
  void onDestroy() override;

 private:
  void finish(EventType type);
  Net* net_ = nullptr;
  Net::RequestId request_ = 0;
  std::shared_ptr<Picture> content_;
  std::shared_ptr<const void> loadLife_;
};

}  // namespace lk
