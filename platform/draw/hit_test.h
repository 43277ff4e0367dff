// Pixel-exact overlap of two shown objects: both are rendered, clipped to the overlap of their boxes,
// into a small opaque picture whose colours mark the pixels that both cover fully.
#pragma once

#include <stdexcept>
#include <string>

#include "display_object.h"
#include "geom.h"

namespace lk {

// A bad argument to a runtime operation, with its numeric code.
class ArgumentError : public std::invalid_argument {
 public:
  ArgumentError(int code, const std::string& message) : std::invalid_argument(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Stateless. Rectangles are in the space of the objects' root (the application root when on stage);
// an object outside the display tree never hits.
class HitTest {
 public:
  HitTest() = delete;

  static constexpr int kInvalidAccuracyCode = 5001;
  static constexpr const char* kInvalidAccuracyMessage =
      "ArgumentError: Error #5001: Invalid value for accurracy";

  // Whether some picture pixel is fully covered by both objects. Throws ArgumentError when
  // accuracy <= 0.
  static bool complexHitTestObject(const DisplayObject& target1, const DisplayObject& target2,
                                   double accuracy = 1);
  // Bounds of the pixels fully covered by both; width 0 when there are none. `accuracy` is picture
  // pixels per root unit. Throws ArgumentError when accuracy <= 0.
  static Rect complexIntersectionRectangle(const DisplayObject& target1, const DisplayObject& target2,
                                           double accuracy = 1);
  // Overlap of the two bounding boxes; the empty rectangle when they do not overlap.
  static Rect intersectionRectangle(const DisplayObject& target1, const DisplayObject& target2);
  // The transform that renders `target` into the picture made for `hitRectangle`.
  static Matrix getDrawMatrix(const DisplayObject& target, const Rect& hitRectangle, double accuracy);
};

}  // namespace lk
