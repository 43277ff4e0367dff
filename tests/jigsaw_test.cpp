// The jigsaw: pieces that fit, the snap window, the drag rectangle, and the turn to door 16.
#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <set>
#include <utility>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "puzzles/Jigsaw.h"
#include "runtime.h"
#include "sketch.h"

namespace {

// The holder alone on the stage at the origin, so that board units are stage pixels.
const char* kLibrary = R"(
clip JigsawHolder
class JigsawHolder
frames 2
child clip game_mc src=JigsawBoard frames=1
child clip door src=Door16 frames=2

clip JigsawBoard
class JigsawBoard
child clip anim src=SnapEffect

clip SnapEffect
class SnapEffect
frames 4
child rect _ frames=2-4 w=10 h=10

clip Door16
frames 24
label 2 a2
label 12 a3
label 13 a4
label 24 a5
child rect _ w=100 h=100
)";

std::set<std::pair<double, double>> pointsOf(const lk::Sketch& g) {
  std::set<std::pair<double, double>> points;
  for (const auto& c : g.commands()) {
    if (auto* m = std::get_if<lk::Sketch::MoveTo>(&c)) points.insert({m->p.x, m->p.y});
    if (auto* l = std::get_if<lk::Sketch::LineTo>(&c)) points.insert({l->p.x, l->p.y});
    if (auto* q = std::get_if<lk::Sketch::QuadTo>(&c)) {
      points.insert({q->control.x, q->control.y});
      points.insert({q->end.x, q->end.y});
    }
  }
  return points;
}

// The line style a piece's outline is drawn with.
std::optional<lk::LineStyle> edgeOf(const lk::DisplayObject& piece) {
  const lk::DisplayObject* drawing = piece.child("outline");
  if (!drawing || !drawing->sketchIfAny()) return std::nullopt;
  for (const auto& c : drawing->sketchIfAny()->commands())
    if (auto* o = std::get_if<lk::Sketch::Outline>(&c)) return o->style;
  return std::nullopt;
}

PieceRecord cell(int i, int j, JigsawTile tile) {
  PieceRecord r;
  r.i = i;
  r.j = j;
  r.tile = tile;
  return r;
}

// Where a tab meets a socket both outlines pass through the same curve points, tip included; two tabs
// (or two sockets) on one edge would not. An outline is 72 high in a 70-high cell, so across a row
// boundary the lower piece's edge lies 2 units above the upper one's and its points are shifted so.
TEST(JigsawOutlineTest, ATabMeetsItsNeighboursSocket) {
  for (int right : {0, 1}) {
    lk::Sketch left, other;
    Piece::traceOutline(left, cell(1, 1, {right, 0, 0, 0}), 72 * 1, 70 * 1);
    Piece::traceOutline(other, cell(2, 1, {0, 0, 0, 1 - right}), 72 * 2, 70 * 1);
    const double tipX = 72 * 1 + (right ? 10 : 6) * 9, tipY = 70 * 1 + 4 * 9;
    EXPECT_TRUE(pointsOf(left).count({tipX, tipY})) << right;
    EXPECT_TRUE(pointsOf(other).count({tipX, tipY})) << right;
  }
  for (int down : {0, 1}) {
    lk::Sketch upper, lower;
    Piece::traceOutline(upper, cell(3, 0, {0, down, 0, 0}), 72 * 3, 0);
    Piece::traceOutline(lower, cell(3, 1, {0, 0, 1 - down, 0}), 72 * 3, 70);
    const double tipX = 72 * 3 + 4 * 9, tipY = (down ? 10 : 6) * 9, overlap = 8 * 9 - 70;
    EXPECT_TRUE(pointsOf(upper).count({tipX, tipY})) << down;
    EXPECT_TRUE(pointsOf(lower).count({tipX, tipY - overlap})) << down;
  }
}

TEST(JigsawOutlineTest, BorderEdgesAreStraightAndTheOutlineSpansEightByEight) {
  lk::Sketch corner;
  Piece::traceOutline(corner, cell(0, 0, {1, 1, 0, 0}), 0, 0);
  lk::Sketch far;
  Piece::traceOutline(far, cell(4, 3, {0, 0, 1, 1}), 288, 210);
  // The top-left piece: no curve on its top or left edge; the bottom-right: none on its right or bottom.
  for (const auto& [x, y] : pointsOf(corner)) EXPECT_TRUE(x >= 0 && y >= 0) << x << "," << y;
  for (const auto& [x, y] : pointsOf(far)) EXPECT_TRUE(x <= 288 + 72 && y <= 210 + 72) << x << "," << y;
  EXPECT_TRUE(pointsOf(far).count({288 + 72, 210 + 72}));
}

struct JigsawBoardTest : ::testing::Test {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  lk::RecordingSound sound{nullptr};
  std::unique_ptr<lk::Runtime> rt;
  lk::Clip* holder = nullptr;
  JigsawBoard* board = nullptr;

  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(classes, kLibrary, "test.clip");
    rt = std::make_unique<lk::Runtime>(*assets, sound);
    holder = rt->start("JigsawHolder");
    board = holder->childAs<JigsawBoard>("game_mc");
    ASSERT_NE(board, nullptr);
  }
  Piece* piece(int i, int j) {
    auto* layer = board->child("pieces");
    return layer ? dynamic_cast<Piece*>(layer->child("piece_" + std::to_string(i) + "_" + std::to_string(j)))
                 : nullptr;
  }
  void scatterEnds() { rt->advance(2600); }
  // Presses the piece at a point inside it and moves it by (dx, dy) before releasing. Loose pieces lie
  // on each other, so the piece is lifted to the top first, as a player picks one that is uncovered.
  void dragBy(Piece& p, double dx, double dy) {
    if (!p.snapped()) p.parent()->bringToTop(&p);
    lk::Point at = p.toStage({36, 35});
    rt->pointerDown(at.x, at.y);
    rt->pointerMove(at.x + dx / 2, at.y + dy / 2);
    rt->pointerMove(at.x + dx, at.y + dy);
    rt->pointerUp(at.x + dx, at.y + dy);
  }
  // Drags the piece to home plus (dx, dy).
  void dropNearHome(Piece& p, double dx, double dy) {
    dragBy(p, p.record().homeX + dx - p.x(), p.record().homeY + dy - p.y());
  }
};

// The board's own pieces, as built from its random tile table: on every inner edge the tip of one
// piece's curve is the tip of its neighbour's (a tab in a socket), and the two never bulge the same way.
// Several boards, so that both ways of every edge come up.
TEST_F(JigsawBoardTest, EveryInnerEdgeOfABuiltBoardIsATabInASocket) {
  auto outline = [&](int i, int j) { return pointsOf(piece(i, j)->child("outline")->sketch()); };
  std::set<int> seenRight, seenDown;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    holder->destroy();
    rt->random().reseed(seed);
    holder = rt->start("JigsawHolder");
    board = holder->childAs<JigsawBoard>("game_mc");
    ASSERT_NE(board, nullptr);
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 4; ++j) {
        const JigsawTile& t = piece(i, j)->record().tile;
        if (i < 4) {  // the right edge, 4b down the cell; a tab's tip 2a beyond the edge, a socket's 2a inside
          const double tipX = 72 * i + (t.right ? 10 : 6) * 9, tipY = 70 * j + 4 * 9;
          EXPECT_TRUE(outline(i, j).count({tipX, tipY})) << seed << ": " << i << "," << j;
          EXPECT_TRUE(outline(i + 1, j).count({tipX, tipY})) << seed << ": " << i + 1 << "," << j << " left";
          EXPECT_EQ(piece(i + 1, j)->record().tile.left, 1 - t.right) << seed << ": " << i + 1 << "," << j;
          seenRight.insert(t.right);
        }
        if (j < 3) {  // the bottom edge; the piece below is drawn from its own row, 2 units higher
          const double tipX = 72 * i + 4 * 9, tipY = 70 * j + (t.down ? 10 : 6) * 9;
          EXPECT_TRUE(outline(i, j).count({tipX, tipY})) << seed << ": " << i << "," << j;
          EXPECT_TRUE(outline(i, j + 1).count({tipX, tipY - (8 * 9 - 70)})) << seed << ": " << i << "," << j + 1;
          EXPECT_EQ(piece(i, j + 1)->record().tile.up, 1 - t.down) << seed << ": " << i << "," << j + 1;
          seenDown.insert(t.down);
        }
      }
    }
  }
  EXPECT_EQ(seenRight.size(), 2u);
  EXPECT_EQ(seenDown.size(), 2u);
}

TEST_F(JigsawBoardTest, BuildsTwentyGuidesAndPiecesThatFlyOffAndThenTakeInput) {
  ASSERT_NE(board->child("guides"), nullptr);
  EXPECT_EQ(board->child("guides")->childCount(), 20);
  EXPECT_EQ(board->child("pieces")->childCount(), 20);
  Piece* p = piece(2, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x(), 146);
  EXPECT_EQ(p->y(), 71);
  // Before the scatter ends a piece does not follow the finger.
  dragBy(*p, 40, 0);
  EXPECT_EQ(p->x(), 146);
  scatterEnds();
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) {
      Piece* q = piece(i, j);
      EXPECT_TRUE(q->x() >= 0 && q->x() <= 288 && q->y() >= 0 && q->y() <= 210) << i << "," << j;
    }
  double x = p->x();
  dragBy(*p, x > 100 ? -40 : 40, 0);
  EXPECT_NE(p->x(), x);
}

struct SnapCase {
  double dx, dy;
  bool snaps;
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const SnapCase& c, std::ostream* os) {
  *os << "dx " << c.dx << " dy " << c.dy << (c.snaps ? " snaps" : " stays loose");
}

class JigsawSnapTest : public JigsawBoardTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(JigsawSnapTest, SnapsOnlyWithinTenWholeUnitsOfHome) {
  const SnapCase& c = GetParam();
  scatterEnds();
  Piece* p = piece(2, 1);
  dropNearHome(*p, c.dx, c.dy);
  EXPECT_EQ(p->snapped(), c.snaps);
  EXPECT_EQ(board->puzCount, c.snaps ? 1 : 0);
  // A fixed piece shows only a faint seam; a loose one near home keeps the strong edge of every loose
  // piece, so it does not pass for placed.
  std::optional<lk::LineStyle> edge = edgeOf(*p);
  ASSERT_TRUE(edge.has_value());
  EXPECT_EQ(edge->color.alpha < 0.5 && edge->width <= 1, c.snaps) << edge->color.alpha << " " << edge->width;
  EXPECT_EQ(edgeOf(*piece(0, 0))->color.alpha, 1);  // still loose
  if (c.snaps) {
    EXPECT_EQ(p->x(), 146);
    EXPECT_EQ(p->y(), 71);
    EXPECT_EQ(board->child("pieces")->childIndex(p), 0);
    // A snapped piece cannot be moved again.
    dragBy(*p, 60, 0);
    EXPECT_EQ(p->x(), 146);
  } else {
    EXPECT_EQ(p->x(), 146 + std::round(c.dx));
    EXPECT_EQ(p->y(), 71 + std::round(c.dy));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JigsawSnapTest,
                         ::testing::Values(SnapCase{0, 0, true}, SnapCase{9.4, 0, true}, SnapCase{-9.4, 0, true},
                                           SnapCase{9.5, 0, false}, SnapCase{-9.5, 0, false},
                                           SnapCase{0, 9.5, false}, SnapCase{0, -9.5, false},
                                           SnapCase{9, -9, true}, SnapCase{10, 0, false},
                                           SnapCase{0, -10, false}));

TEST_F(JigsawBoardTest, TheBottomRowIsHeldAtTwoHundredAndTenAndStillSnaps) {
  scatterEnds();
  Piece* p = piece(2, 3);
  EXPECT_EQ(p->record().homeY, 213);
  dropNearHome(*p, 0, 0);
  EXPECT_TRUE(p->snapped());
  EXPECT_EQ(p->y(), 213);
}

TEST_F(JigsawBoardTest, TheTwentiethSnapSolvesAtOnceAndTurnsToTheDoorHalfASecondLater) {
  scatterEnds();
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) dropNearHome(*piece(i, j), 0, 0);
  EXPECT_TRUE(myVar(*rt).puzcom);
  EXPECT_EQ(holder->shownFrame(), 1);
  rt->advance(499);
  EXPECT_EQ(holder->shownFrame(), 1);
  rt->advance(20);
  EXPECT_EQ(holder->shownFrame(), 2);
  EXPECT_TRUE(myVar(*rt).puz);
  auto* door = holder->childAs<lk::Clip>("door");
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->isPlaying());
}

TEST_F(JigsawBoardTest, LeavingWithinTheHalfSecondKeepsTheSolveForTheNextVisit) {
  scatterEnds();
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) dropNearHome(*piece(i, j), 0, 0);
  holder->destroy();
  rt->advance(1000);  // the delayed turn belongs to the holder that is gone
  EXPECT_TRUE(myVar(*rt).puzcom);
  EXPECT_FALSE(myVar(*rt).puz);
  lk::Clip* again = rt->start("JigsawHolder");
  EXPECT_EQ(again->shownFrame(), 2);
  EXPECT_TRUE(myVar(*rt).puz);
}

}  // namespace
