// Loading a picture from an address into a display container. The container shows the picture, with
// its top-left corner at the container's origin, once it has arrived and been decoded, and then sends
// Complete; a failed transfer or an unreadable answer sends IoError and leaves the container empty.
//
// An answer is not trusted: only PNG, JPEG and GIF are decoded (never SVG or the other formats
// gdk-pixbuf knows), a picture whose header claims more than kMaxSide a side is refused as it arrives,
// before any decoding starts, and one larger than the size it is shown at (setFitSize) is kept at that size. Decoding
// runs on a thread of its own; the picture is delivered at a frame tick, for which a headless tick
// waits in real time as it does for the network.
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
  // The most pixels the picture is shown at: a larger one is scaled down to fit, keeping its shape
  // (0: kept as it came).
  void setFitSize(int width, int height) { fitWidth_ = width, fitHeight_ = height; }
  // Starts a load (http or https only); a load already under way is dropped. Subscribe first: an
  // address that is refused sends IoError at once.
  void load(Net& net, const std::string& url);
  Picture* content() const { return content_.get(); }
  // Until the picture has been delivered or refused: the transfer, then the decoding.
  bool loading() const { return request_ != 0 || decoding_ != nullptr; }

  // Decodes image file bytes to a premultiplied ARGB32 surface, no larger than fitWidth x fitHeight
  // when those are given; nullptr when they are not a PNG, JPEG or GIF within the cap. The caller
  // destroys the surface. Safe on any thread.
  static cairo_surface_t* decode(const std::string& bytes, int fitWidth = 0, int fitHeight = 0);

 protected:
  void onDestroy() override;

 private:
  struct Decoding;
  void startDecoding(std::string bytes, const std::string& url);
  void onTick();
  void stopDecoding();
  void finish(EventType type);
  Net* net_ = nullptr;
  Net::RequestId request_ = 0;
  std::shared_ptr<Picture> content_;
  std::shared_ptr<const void> loadLife_;
  std::shared_ptr<Decoding> decoding_;
  std::string decodingUrl_;
  int fitWidth_ = 0, fitHeight_ = 0;
};

}  // namespace lk
