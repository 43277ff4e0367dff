// The pixel-exact overlap test that the pair-linking board decides links with.
#include <gtest/gtest.h>

#include <cmath>

#include "class_registry.h"
#include "sketch.h"
#include "hit_test.h"
#include "runtime.h"

using namespace lk;

namespace {

// The rectangle is drawn at x, y inside the sketch while the shape itself is not moved, so on the
// unscaled stage these numbers are stage coordinates.
std::shared_ptr<Drawing> rectShape(double x, double y, double w, double h, double fillAlpha = 1) {
  auto s = std::make_shared<Drawing>();
  s->sketch().fillColour(0x336699, fillAlpha);
  s->sketch().addRect(x, y, w, h);
  s->sketch().closeFill();
  return s;
}

std::shared_ptr<Drawing> circleShape(double cx, double cy, double r) {
  auto s = std::make_shared<Drawing>();
  s->sketch().fillColour(0x993300);
  s->sketch().addCircle(cx, cy, r);
  s->sketch().closeFill();
  return s;
}

// Shapes on a runtime's stage, as the game's objects are.
struct HitTestTest : ::testing::Test {
  // The order of these members matters: each is built from those above it, and they are destroyed
  // in reverse, the runtime first.
  ClassRegistry classes;
  AssetLibrary assets{classes, "", "test.clip"};
  RecordingSound sound{nullptr};
  Runtime rt{assets, sound};

  // The raw pointer is good only while something owns the shape, which is the stage until a test
  // destroys or disowns it.
  Drawing* onStage(std::shared_ptr<Drawing> s) { return static_cast<Drawing*>(rt.stage().adopt(std::move(s))); }
};

// Across, 0..100 and 50..150 share 50..100; down, 0..100 and 40..140 share 40..100. That makes 50
// by 60, whichever object is named first.
TEST_F(HitTestTest, OverlappingSquaresGiveTheCommonSquare) {
  Drawing* a = onStage(rectShape(0, 0, 100, 100));
  Drawing* b = onStage(rectShape(50, 40, 100, 100));
  EXPECT_EQ(HitTest::intersectionRectangle(*a, *b), (Rect{50, 40, 50, 60}));
  EXPECT_EQ(HitTest::intersectionRectangle(*b, *a), (Rect{50, 40, 50, 60}));
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *b), (Rect{50, 40, 50, 60}));
  EXPECT_TRUE(HitTest::complexHitTestObject(*a, *b));
  EXPECT_TRUE(HitTest::complexHitTestObject(*b, *a));
}

TEST_F(HitTestTest, DisjointBoxesGiveTheEmptyRectangle) {
  Drawing* a = onStage(rectShape(0, 0, 50, 50));
  Drawing* b = onStage(rectShape(200, 10, 50, 50));
  // Covers 50..100 beside 0..50: the two share an edge but no area, which is no hit.
  Drawing* edgeToEdge = onStage(rectShape(50, 0, 50, 50));
  EXPECT_EQ(HitTest::intersectionRectangle(*a, *b), Rect{});
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *b), Rect{});
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *b));
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *edgeToEdge));
}

TEST_F(HitTestTest, CirclesWhoseBoxesOverlapButWhosePixelsDoNotMiss) {
  // Centres 113 apart on the diagonal: the boxes share a 20 x 20 corner, the discs stay apart.
  Drawing* a = onStage(circleShape(50, 50, 50));
  Drawing* b = onStage(circleShape(130, 130, 50));
  Rect boxes = HitTest::intersectionRectangle(*a, *b);
  EXPECT_NEAR(boxes.width, 20, 0.01);
  Rect pixels = HitTest::complexIntersectionRectangle(*a, *b);
  // A miss inside overlapping boxes keeps the corner of the overlap and has no width, unlike the
  // empty rectangle for disjoint boxes. Width, not equality with an empty Rect, tells a miss from
  // a hit.
  EXPECT_EQ(pixels.width, 0);
  EXPECT_EQ(pixels.x, boxes.x);  // nothing found: the corner of the box overlap
  EXPECT_EQ(pixels.y, boxes.y);
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *b));
}

TEST_F(HitTestTest, OnlyFullyCoveredCommonPixelsCount) {
  struct Case {
    const char* what;
    double distance;  // between the centres of two discs of radius 50, along the diagonal
    bool hits;
  };
  const Case cases[] = {
      {"the discs overlap in a sliver thinner than a pixel", 99.6, false},
      {"the discs overlap three units deep", 97, true},
      {"the discs overlap widely", 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing* a = onStage(circleShape(50, 50, 50));
    // The distance is split evenly over both axes: 97 gives about 68.6 each way. The radii add up
    // to 100, so the discs overlap 100 - 97 = 3 units deep, and only 0.4 at 99.6.
    double offset = c.distance / std::sqrt(2.0);
    Drawing* b = onStage(circleShape(50 + offset, 50 + offset, 50));
    EXPECT_EQ(HitTest::complexHitTestObject(*a, *b), c.hits);
    a->destroy();
    b->destroy();
  }
}

TEST_F(HitTestTest, ASingleSharedPixelHitsAndSmoothedEdgesAloneDoNot) {
  Drawing* a = onStage(rectShape(0, 0, 10, 10));
  Drawing* corner = onStage(rectShape(9, 9, 10, 10));
  // 0..10 and 9..19 have just the pixel 9..10 in common on each axis.
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *corner), (Rect{9, 9, 1, 1}));

  struct Case {
    double left;  // of the second shape's fill
    bool hits;
  };
  // The first shape ends at 10.5. A speck far below makes the second's box start at 9.5, so the box
  // overlap is one picture pixel wide, from 9.5 to 10.5.
  for (const Case& c : {Case{10, false}, Case{9.5, true}}) {
    SCOPED_TRACE(c.left);
    Drawing* first = onStage(rectShape(0, 0, 10.5, 10));
    Drawing* second = onStage(rectShape(c.left, 0, 10, 10));
    second->sketch().fillColour(0);
    // Lies at y 30, below the first shape's end at 10, so it stretches the box without adding any
    // common pixels.
    second->sketch().addRect(9.5, 30, 1, 1);
    second->sketch().closeFill();
    ASSERT_EQ(HitTest::intersectionRectangle(*first, *second), (Rect{9.5, 0, 1, 10}));
    EXPECT_EQ(HitTest::complexHitTestObject(*first, *second), c.hits);
    first->destroy();
    second->destroy();
  }
}

TEST_F(HitTestTest, AccuracySetsPicturePixelsPerUnit) {
  struct Case {
    double accuracy;
    Rect fromCorner;  // the fills overlap over the whole box overlap
    Rect inside;      // the fills overlap inside a larger box overlap
  };
  // Box overlaps are cut to whole picture pixels. At 0.5 the 51 units make 25.5 pixels, cut to 25,
  // which are 50 units; at 0.25 they make 12.75, cut to 12, which are 48.
  const Case cases[] = {
      {1, {49, 49, 51, 51}, {60, 60, 40, 40}},
      {2, {49, 49, 51, 51}, {60, 60, 40, 40}},
      {0.5, {49, 49, 50, 50}, {60, 60, 40, 40}},  // 2-unit pixels: the odd unit is cut off
      {0.25, {49, 49, 48, 48}, {60, 60, 40, 40}},
  };
  Drawing* a = onStage(rectShape(0, 0, 100, 100));
  Drawing* b = onStage(rectShape(49, 49, 100, 100));
  // With the speck its box overlaps the first square over 40..100 by 60..100, while the fills
  // share only 60..100 by 60..100. At 0.25 that is an offset of 5 pixels and a size of 10, both
  // whole, so nothing is lost at any accuracy here.
  Drawing* widened = onStage(rectShape(60, 60, 100, 100));
  widened->sketch().fillColour(0);
  widened->sketch().addRect(40, 150, 1, 1);  // widens its box left to 40
  widened->sketch().closeFill();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accuracy);
    EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *b, c.accuracy), c.fromCorner);
    EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *widened, c.accuracy), c.inside);
  }
}

TEST_F(HitTestTest, AnOverlapThinnerThanAPicturePixelMisses) {
  Drawing* a = onStage(rectShape(0, 0, 100, 100));
  Drawing* b = onStage(rectShape(98.5, 0, 100, 100));  // 1.5 units of overlap
  EXPECT_TRUE(HitTest::complexHitTestObject(*a, *b, 1));
  // 1.5 units at half a pixel per unit are 0.75 of a pixel, so no whole pixel is left to test.
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *b, 0.5));
  Drawing* sliver = onStage(rectShape(99.5, 0, 100, 100));
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *sliver, 1));
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *sliver, 1), Rect{});  // nothing rendered
  // The same half unit is two pixels wide at an accuracy of 4.
  EXPECT_TRUE(HitTest::complexHitTestObject(*a, *sliver, 4));
}

TEST_F(HitTestTest, AnAccuracyOfZeroOrLessIsAnArgumentError) {
  Drawing* a = onStage(rectShape(0, 0, 100, 100));
  Drawing* b = onStage(rectShape(50, 50, 100, 100));
  auto lone = rectShape(0, 0, 10, 10);  // checked before anything else, even off the tree
  // NaN has a case of its own because it compares false with everything, so a plain test for zero
  // or less would let it through.
  for (double accuracy : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(accuracy);
    try {
      HitTest::complexIntersectionRectangle(*a, *b, accuracy);
      ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.code(), 5001);
      // The text is compared letter for letter, so the spelling of its last word is part of what
      // is expected.
      EXPECT_STREQ(e.what(), "ArgumentError: Error #5001: Invalid value for accurracy");
    }
    EXPECT_THROW(HitTest::complexHitTestObject(*a, *lone, accuracy), ArgumentError);
  }
}

TEST_F(HitTestTest, ARotatedSquareHitsOnlyInsideItsDiamond) {
  // A 100 x 100 square turned 45 degrees about (200, 100): a diamond whose box corners are empty.
  Drawing* diamond = onStage(rectShape(-50, -50, 100, 100));
  diamond->setPosition(200, 100);
  diamond->setRotation(45);
  const double halfDiagonal = 50 * std::sqrt(2.0);
  // The inner corner of this square is about 50.7 from the centre on both axes. Together that is
  // 101.4, beyond the 70.7 at which the diamond ends, so only the boxes meet.
  Drawing* inBoxCorner = onStage(rectShape(200 - halfDiagonal, 100 - halfDiagonal, 20, 20));
  Drawing* nearCentre = onStage(rectShape(190, 90, 20, 20));
  // Shows that the boxes do overlap, so the miss below is decided by pixels.
  EXPECT_GT(HitTest::intersectionRectangle(*diamond, *inBoxCorner).width, 19);
  EXPECT_FALSE(HitTest::complexHitTestObject(*diamond, *inBoxCorner));
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*diamond, *nearCentre), (Rect{190, 90, 20, 20}));
}

TEST_F(HitTestTest, ScaleAndParentsPlaceThePixels) {
  Drawing* scaled = onStage(rectShape(0, 0, 10, 10));
  scaled->setScale(5);  // covers 0..50
  Drawing* small = onStage(rectShape(45, 40, 10, 20));
  // 0..50 and 45..55 share 5 units across; 0..50 and 40..60 share 10 down.
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*scaled, *small), (Rect{45, 40, 5, 10}));

  auto left = std::make_shared<Group>();
  left->setPosition(100, 100);
  left->setScale(2);
  auto right = std::make_shared<Group>();
  right->setPosition(130, 120);
  DisplayObject* inLeft = left->adopt(rectShape(0, 0, 20, 20));    // 100..140
  DisplayObject* inRight = right->adopt(rectShape(0, 0, 20, 20));  // 130..150, 120..140
  rt.stage().adopt(left);
  rt.stage().adopt(right);
  // The left square is doubled by its parent, the right one only moved: 130..140 by 120..140 is
  // common to both.
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*inLeft, *inRight), (Rect{130, 120, 10, 20}));
  // One unit past the left square's edge at 140. Moving the parent alone must be enough to end the
  // hit.
  right->setX(141);
  EXPECT_FALSE(HitTest::complexHitTestObject(*inLeft, *inRight));
}

TEST_F(HitTestTest, TranslucentFillsCountAsCovered) {
  Drawing* faint = onStage(rectShape(0, 0, 40, 40, 0.2));
  Drawing* other = onStage(rectShape(30, 30, 40, 40, 0.5));
  // Both fills are see-through, yet their common square counts in full: what matters is how much
  // of a pixel is covered, not how opaque it is.
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*faint, *other), (Rect{30, 30, 10, 10}));
}

TEST_F(HitTestTest, ObjectsOutOfTheDisplayTreeNeverHit) {
  Drawing* a = onStage(rectShape(0, 0, 100, 100));
  Drawing* b = onStage(rectShape(50, 50, 100, 100));
  ASSERT_TRUE(HitTest::complexHitTestObject(*a, *b));
  // The returned pointer keeps the shape alive once the stage has let go of it.
  auto removed = rt.stage().disown(b);
  EXPECT_EQ(HitTest::intersectionRectangle(*a, *removed), Rect{});
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *removed));

  auto holder = std::make_shared<Group>();  // a tree of this runtime that is not under the stage
  // Having the runtime is not enough to hit; the tree must also hang under its stage.
  holder->setRuntime(&rt);
  holder->adopt(removed);
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *removed));
  EXPECT_FALSE(HitTest::complexHitTestObject(*removed, *a));

  // Two overlapping shapes of a view that was taken off the stage together.
  DisplayObject* alsoRemoved = holder->adopt(rectShape(0, 0, 100, 100));
  // These two share a parent and overlap, and still miss because their tree has a runtime but is
  // off its stage. The trees in the last test have no runtime set and do hit.
  EXPECT_FALSE(HitTest::complexHitTestObject(*removed, *alsoRemoved));
}

TEST_F(HitTestTest, ObjectsWithNothingDrawnNeverHit) {
  Drawing* a = onStage(rectShape(0, 0, 100, 100));
  Drawing* blank = onStage(std::make_shared<Drawing>());
  // A fill without width; the squashed one below loses its height through its scale instead. Both
  // lie within the large square, so only their lack of area can make them miss.
  Drawing* flat = onStage(rectShape(10, 10, 0, 50));
  Drawing* squashed = onStage(rectShape(10, 10, 50, 50));
  squashed->setScaleY(0);
  for (Drawing* s : {blank, flat, squashed}) {
    EXPECT_EQ(HitTest::intersectionRectangle(*a, *s), Rect{});
    EXPECT_FALSE(HitTest::complexHitTestObject(*a, *s));
  }
}

TEST(HitTestTreeTest, ShapesUnderACodeMadeRootHit) {
  auto root = std::make_shared<Group>();
  DisplayObject* a = root->adopt(rectShape(0, 0, 30, 30));
  DisplayObject* b = root->adopt(rectShape(20, 25, 30, 30));
  // 20..30 across and 25..30 down, with no stage or runtime involved.
  EXPECT_EQ(HitTest::complexIntersectionRectangle(*a, *b), (Rect{20, 25, 10, 5}));

  auto otherRoot = std::make_shared<Group>();
  DisplayObject* elsewhere = otherRoot->adopt(rectShape(0, 0, 30, 30));
  EXPECT_FALSE(HitTest::complexHitTestObject(*a, *elsewhere));  // different trees never touch

  auto lone = rectShape(0, 0, 30, 30);  // no parent: in no tree
  // Misses even against itself, while a shape under a root hits itself: being in a tree is what
  // counts.
  EXPECT_FALSE(HitTest::complexHitTestObject(*lone, *lone));
  EXPECT_TRUE(HitTest::complexHitTestObject(*a, *a));
}

}  // namespace
