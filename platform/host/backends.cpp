/*
 * Wires library-backed services into a runtime: a picture reader already there stays, the other
 * two are set unconditionally.
 */
#include "backends.h"

#include "curl_net.h"
#include "raster_picture.h"
#include "text_layout.h"

namespace lk {

void installBackends(Runtime& rt) {
  if (!rt.assets().readsPictures()) rt.assets().setPictureReader(std::make_shared<SvgPictureReader>());
  rt.setTextMeasurer(std::make_shared<PangoTextMeasurer>());
  rt.setNet(std::make_unique<CurlNet>());
}

}  // namespace lk
