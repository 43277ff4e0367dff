#include "hit_test.h"

#include <algorithm>
#include <climits>

#include "renderer.h"
#include "runtime.h"

namespace lk {

namespace {

const DisplayObject* topmost(const DisplayObject& o) {
  const DisplayObject* t = &o;
  while (t->parent()) t = t->parent();
  return t;
}

// The object's root, or nullptr when it is not in a display tree. An object of a runtime counts only
// while it is under the stage; a code-made tree without a runtime is rooted at its topmost ancestor.
const DisplayObject* rootOf(const DisplayObject& o) {
  if (Runtime* rt = o.runtime()) {
    if (!o.onStage()) return nullptr;
    const Clip* app = rt->root();
    if (app && app->contains(&o)) return app;
    return &rt->stage();
  }
  return o.parent() ? topmost(o) : nullptr;
}

bool sameTree(const DisplayObject& a, const DisplayObject& b) {
  return topmost(a) == topmost(b);
}

void checkAccuracy(double accuracy) {
  if (!(accuracy > 0)) throw ArgumentError(HitTest::kInvalidAccuracyCode, HitTest::kInvalidAccuracyMessage);
}

// Painted pixels of the first object become pure red; the second, drawn white by difference, turns
// them cyan where both cover fully.
const ColorTransform kFirstAsRed{1, 1, 1, 1, 255, -255, -255, 255};
const ColorTransform kSecondAsWhite{1, 1, 1, 1, 255, 255, 255, 255};
constexpr uint32_t kBothCovered = 0xFF00FFFF;

}  // namespace

bool HitTest::complexHitTestObject(const DisplayObject& target1, const DisplayObject& target2,
                                   double accuracy) {
  return complexIntersectionRectangle(target1, target2, accuracy).width != 0;
}

Rect HitTest::intersectionRectangle(const DisplayObject& target1, const DisplayObject& target2) {
  const DisplayObject* root1 = rootOf(target1);
  const DisplayObject* root2 = rootOf(target2);
  if (!root1 || !root2 || !sameTree(target1, target2) || !target1.boundsOverlap(target2)) return {};
  Rect b1 = target1.bounds(root1), b2 = target2.bounds(root2);
  double x = std::max(b1.x, b2.x), y = std::max(b1.y, b2.y);
  return {x, y, std::min(b1.right() - x, b2.right() - x), std::min(b1.bottom() - y, b2.bottom() - y)};
}

Rect HitTest::complexIntersectionRectangle(const DisplayObject& target1, const DisplayObject& target2,
                                           double accuracy) {
  checkAccuracy(accuracy);
  if (!target1.boundsOverlap(target2)) return {};
  Rect hit = intersectionRectangle(target1, target2);
  if (hit.width * accuracy < 1 || hit.height * accuracy < 1) return {};

  // Cut to whole pixels; an absurd size is left for the picture to refuse, without overflowing int.
  auto pixels = [](double size) { return static_cast<int>(std::min(size, double(INT_MAX))); };
  Bitmap picture(pixels(hit.width * accuracy), pixels(hit.height * accuracy));
  picture.draw(target1, getDrawMatrix(target1, hit, accuracy), kFirstAsRed);
  picture.draw(target2, getDrawMatrix(target2, hit, accuracy), kSecondAsWhite, BlendMode::Difference);
  Rect found = picture.boundsOfColour(0xFFFFFFFF, kBothCovered);

  if (accuracy != 1) {
    found.x /= accuracy;
    found.y /= accuracy;
    found.width /= accuracy;
    found.height /= accuracy;
  }
  found.x += hit.x;
  found.y += hit.y;
  return found;
}

Matrix HitTest::getDrawMatrix(const DisplayObject& target, const Rect& hitRectangle, double accuracy) {
  const DisplayObject* root = rootOf(target);
  Matrix rootMatrix = root ? root->fullMatrix() : Matrix{};
  Point origin = target.toStage({0, 0});
  Matrix m = target.fullMatrix();
  m.tx = origin.x - hitRectangle.x;
  m.ty = origin.y - hitRectangle.y;
  // Only the scale terms: the root's rotation, if any, is left in.
  m.a /= rootMatrix.a;
  m.d /= rootMatrix.d;
  if (accuracy != 1) m = Matrix::scaling(accuracy, accuracy) * m;
  return m;
}

}  // namespace lk
