// The pair-linking board: links where the pixels of two partners touch, springs back elsewhere, and turns
// to door 17 once after the sixth link.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include <string>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "puzzles/LinkBoard.h"
#include "runtime.h"
#include "sketch.h"

namespace {

// Round ends 40 across, their origins at their centres: m(s) on the left at y = 60 s, n(s) on the right;
// a mark beside each, s(s) right of m(s), a(s) left of n(s).
const char* kLibrary = R"(
clip LinkBoard
class LinkBoard
frames 2
child empty ln frames=1
child clip s1 src=LinkMark frames=1 x=100 y=60
child clip s2 src=LinkMark frames=1 x=100 y=120
child clip s3 src=LinkMark frames=1 x=100 y=180
child clip s4 src=LinkMark frames=1 x=100 y=240
child clip s5 src=LinkMark frames=1 x=100 y=300
child clip s6 src=LinkMark frames=1 x=100 y=360
child clip a1 src=LinkMark frames=1 x=360 y=60
child clip a2 src=LinkMark frames=1 x=360 y=120
child clip a3 src=LinkMark frames=1 x=360 y=180
child clip a4 src=LinkMark frames=1 x=360 y=240
child clip a5 src=LinkMark frames=1 x=360 y=300
child clip a6 src=LinkMark frames=1 x=360 y=360
child clip m1 src=End frames=1 x=60 y=60
child clip m2 src=End frames=1 x=60 y=120
child clip m3 src=End frames=1 x=60 y=180
child clip m4 src=End frames=1 x=60 y=240
child clip m5 src=End frames=1 x=60 y=300
child clip m6 src=End frames=1 x=60 y=360
child clip n1 src=End frames=1 x=400 y=60
child clip n2 src=End frames=1 x=400 y=120
child clip n3 src=End frames=1 x=400 y=180
child clip n4 src=End frames=1 x=400 y=240
child clip n5 src=End frames=1 x=400 y=300
child clip n6 src=End frames=1 x=400 y=360
child clip d src=Door17 frames=2

clip LinkMark
frames 2
child rect _ x=-6 y=-6 w=12 h=12

clip End
child ellipse _ x=-20 y=-20 w=40 h=40 fill=#cc3333

clip Door17
frames 23
label 2 a2
label 10 a3
label 11 a4
label 23 a5
child rect _ w=100 h=100
)";

struct LinkBoardTest : ::testing::Test {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  lk::RecordingSound sound{nullptr};
  std::unique_ptr<lk::Runtime> rt;
  LinkBoard* board = nullptr;

  std::string library = kLibrary;

  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(classes, library, "test.clip");
    rt = std::make_unique<lk::Runtime>(*assets, sound);
    board = dynamic_cast<LinkBoard*>(rt->start("LinkBoard"));
    ASSERT_NE(board, nullptr);
  }
  lk::DisplayObject* end(const std::string& name) { return board->child(name); }
  lk::Clip* mark(const std::string& name) { return board->childAs<lk::Clip>(name); }
  // Presses an end (or a mark) at its centre, moves to (x, y) in a few steps and releases there.
  void drag(const std::string& name, double x, double y) {
    lk::Point from = board->child(name)->toStage({0, 0});
    rt->pointerDown(from.x, from.y);
    for (int k = 1; k <= 4; ++k) rt->pointerMove(from.x + (x - from.x) * k / 4, from.y + (y - from.y) * k / 4);
    rt->pointerUp(x, y);
  }
  void dragOnto(const std::string& name, const std::string& onto) {
    lk::Point to = end(onto)->toStage({0, 0});
    drag(name, to.x, to.y);
  }
};

TEST_F(LinkBoardTest, AnEndDroppedOnItsPartnerStaysAndLightsBothMarks) {
  dragOnto("m1", "n1");
  EXPECT_EQ(board->count, 1);
  EXPECT_EQ(end("m1")->x(), 400);
  EXPECT_EQ(end("m1")->y(), 60);
  EXPECT_EQ(mark("s1")->shownFrame(), 2);
  EXPECT_EQ(mark("a1")->shownFrame(), 2);
  EXPECT_EQ(mark("s2")->shownFrame(), 1);
  // The partner picked up onto its end links as well.
  dragOnto("n2", "m2");
  EXPECT_EQ(board->count, 2);
  EXPECT_EQ(mark("a2")->shownFrame(), 2);
  EXPECT_FALSE(board->dragged);
}

struct Miss {
  const char* name;
  const char* end;
  double x, y;  // where it is released
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const Miss& c, std::ostream* os) {
  *os << c.name;
}

class LinkBoardMissTest : public LinkBoardTest, public ::testing::WithParamInterface<Miss> {};

TEST_P(LinkBoardMissTest, ElsewhereTheEndSpringsBack) {
  const Miss& c = GetParam();
  lk::DisplayObject* e = end(c.end);
  const double restX = e->x(), restY = e->y();
  const int place = board->childIndex(e);
  drag(c.end, c.x, c.y);
  EXPECT_EQ(board->count, 0);
  EXPECT_EQ(e->x(), restX);
  EXPECT_EQ(e->y(), restY);
  EXPECT_EQ(board->childIndex(e), place);
  EXPECT_EQ(mark("s1")->shownFrame(), 1);
  EXPECT_FALSE(board->dragged);
}

// Two discs 40 across whose centres are 34 apart on both axes: their boxes overlap by 6 x 6, their
// pixels do not touch.
INSTANTIATE_TEST_SUITE_P(Cases, LinkBoardMissTest,
                         ::testing::Values(Miss{"on_another_pairs_partner", "m1", 400, 120},
                                           Miss{"on_bare_board", "m1", 230, 200},
                                           Miss{"boxes_overlap_pixels_do_not", "m1", 400 - 34, 60 - 34}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MarkPress {
  const char* mark;
  const char* end;      // the end beside it
  const char* partner;  // where it is dropped
};

void PrintTo(const MarkPress& c, std::ostream* os) {
  *os << c.mark << " beside " << c.end << " onto " << c.partner;
}

class LinkBoardMarkTest : public LinkBoardTest, public ::testing::WithParamInterface<MarkPress> {};

// A mark looks like a handle and works as one: a press on it takes its end, which links on its partner
// and springs back elsewhere; a linked pair's marks take no more presses.
TEST_P(LinkBoardMarkTest, APressOnAMarkTakesItsEnd) {
  const MarkPress& c = GetParam();
  lk::DisplayObject* e = end(c.end);
  const lk::Point rest{e->x(), e->y()};
  drag(c.mark, 230, 400);
  EXPECT_EQ(board->count, 0);
  EXPECT_EQ(e->x(), rest.x);
  EXPECT_EQ(e->y(), rest.y);
  lk::Point onto = end(c.partner)->toStage({0, 0});
  drag(c.mark, onto.x, onto.y);
  EXPECT_EQ(board->count, 1);
  EXPECT_EQ(e->x(), end(c.partner)->x());
  EXPECT_EQ(e->y(), end(c.partner)->y());
  EXPECT_EQ(mark(c.mark)->shownFrame(), 2);
  drag(c.mark, 230, 400);
  EXPECT_EQ(e->x(), end(c.partner)->x());
  EXPECT_FALSE(board->dragged);
}

INSTANTIATE_TEST_SUITE_P(Marks, LinkBoardMarkTest,
                         ::testing::Values(MarkPress{"s3", "m3", "n3"}, MarkPress{"a5", "n5", "m5"},
                                           MarkPress{"s6", "m6", "n6"}, MarkPress{"a1", "n1", "m1"}));

TEST_F(LinkBoardTest, ALinkedPairTakesNoMorePresses) {
  dragOnto("m1", "n1");
  drag("n1", 230, 300);
  EXPECT_EQ(end("n1")->x(), 400);
  EXPECT_EQ(end("n1")->y(), 60);
}

// The segments drawn on the line layer that have a length.
std::vector<std::pair<lk::Point, lk::Point>> lines(const lk::Sketch& g) {
  std::vector<std::pair<lk::Point, lk::Point>> out;
  lk::Point at;
  for (const auto& c : g.commands()) {
    if (auto* m = std::get_if<lk::Sketch::MoveTo>(&c)) at = m->p;
    if (auto* l = std::get_if<lk::Sketch::LineTo>(&c)) {
      if (l->p.x != at.x || l->p.y != at.y) out.push_back({at, l->p});
      at = l->p;
    }
  }
  return out;
}

TEST_F(LinkBoardTest, TheLineStretchesFromWhereTheEndLayToTheFinger) {
  lk::DisplayObject* ln = board->child("ln");
  lk::Point from = end("m3")->toStage({0, 0});
  rt->pointerDown(from.x, from.y);
  rt->pointerMove(250, 250);
  auto drawn = lines(ln->sketch());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].first.x, 60);
  EXPECT_EQ(drawn[0].first.y, 180);
  EXPECT_EQ(drawn[0].second.x, 250);
  EXPECT_EQ(drawn[0].second.y, 250);
  rt->pointerUp(250, 250);
  EXPECT_TRUE(lines(ln->sketch()).empty());  // sprang back
  // A linked end keeps its line to where it was dropped.
  dragOnto("m3", "n3");
  drawn = lines(ln->sketch());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].second.x, 400);
}

TEST_F(LinkBoardTest, TheSixthLinkSolvesAtOnceAndOpensTheDoorOnceHalfASecondLater) {
  for (int s = 1; s <= 6; ++s) dragOnto("m" + std::to_string(s), "n" + std::to_string(s));
  EXPECT_EQ(board->count, 6);
  EXPECT_TRUE(myVar(*rt).puzcompleted);
  EXPECT_EQ(board->shownFrame(), 1);
  rt->advance(520);
  ASSERT_EQ(board->shownFrame(), 2);
  EXPECT_TRUE(myVar(*rt).sss);
  auto* door = board->childAs<lk::Clip>("d");
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->isPlaying());
  // The next visit shows the door open without playing it.
  board->destroy();
  auto* again = dynamic_cast<LinkBoard*>(rt->start("LinkBoard"));
  ASSERT_EQ(again->shownFrame(), 2);
  EXPECT_EQ(again->childAs<lk::Clip>("d")->shownLabel(), "a3");
  EXPECT_FALSE(again->childAs<lk::Clip>("d")->isPlaying());
}

// The same board drawn with two pairs: the ends and marks of pairs 3 to 6 left out.
struct TwoPairBoardTest : LinkBoardTest {
  TwoPairBoardTest() {
    std::string kept;
    std::istringstream lines(kLibrary);
    for (std::string line; std::getline(lines, line);) {
      const bool laterPair = line.rfind("child clip ", 0) == 0 && line.size() > 12 && line[12] >= '3' &&
                             line[12] <= '6' && line[13] == ' ';
      if (!laterPair) kept += line + "\n";
    }
    library = kept;
  }
};

TEST_F(TwoPairBoardTest, TheLastLinkTheArtDrawsSolvesTheBoard) {
  ASSERT_EQ(end("m3"), nullptr);
  dragOnto("m1", "n1");
  EXPECT_FALSE(myVar(*rt).puzcompleted);
  dragOnto("m2", "n2");
  EXPECT_EQ(board->count, 2);
  EXPECT_TRUE(myVar(*rt).puzcompleted);
  rt->advance(520);
  EXPECT_EQ(board->shownFrame(), 2);
}

TEST_F(LinkBoardTest, LeavingWithinTheHalfSecondPlaysTheDoorOnTheNextVisit) {
  for (int s = 1; s <= 6; ++s) dragOnto("m" + std::to_string(s), "n" + std::to_string(s));
  board->destroy();
  rt->advance(1000);
  EXPECT_FALSE(myVar(*rt).sss);
  auto* again = dynamic_cast<LinkBoard*>(rt->start("LinkBoard"));
  ASSERT_EQ(again->shownFrame(), 2);
  EXPECT_TRUE(again->childAs<lk::Clip>("d")->isPlaying());
  EXPECT_TRUE(myVar(*rt).sss);
}

TEST_F(LinkBoardTest, LeavingWithFiveLinksForgetsThem) {
  for (int s = 1; s <= 5; ++s) dragOnto("m" + std::to_string(s), "n" + std::to_string(s));
  board->destroy();
  auto* again = dynamic_cast<LinkBoard*>(rt->start("LinkBoard"));
  EXPECT_EQ(again->shownFrame(), 1);
  EXPECT_EQ(again->count, 0);
  EXPECT_EQ(again->child("m1")->x(), 60);
  EXPECT_EQ(again->childAs<lk::Clip>("s1")->shownFrame(), 1);
}

}  // namespace

namespace {

// The board counts its pairs from its ends; an end or mark that the count leaves out is a load fault.
struct PairCase {
  const char* name;
  const char* children;
  const char* fault;  // "" when the timeline loads
};

void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

class LinkBoardPairsTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(LinkBoardPairsTest, TheEndsSayHowManyPairs) {
  const PairCase& c = GetParam();
  const std::string text = std::string("clip Mark\nchild rect _ w=4 h=4\n\nclip LinkBoard\nclass LinkBoard\nframes 2\n") + c.children;
  lk::ClassRegistry classes;
  registerGameClasses(classes);
  if (*c.fault) {
    try {
      lk::AssetLibrary assets(classes, text, "board.clip");
      ADD_FAILURE() << "loaded";
    } catch (const lk::AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
    return;
  }
  lk::AssetLibrary assets(classes, text, "board.clip");
  std::string fault;
  EXPECT_EQ(LinkBoard::pairsOf(*assets.definition("LinkBoard"), &fault), 2);
  EXPECT_EQ(fault, "");
}

INSTANTIATE_TEST_SUITE_P(
    Timelines, LinkBoardPairsTest,
    ::testing::Values(
        PairCase{"TwoPairs",
                 "child clip m1 src=Mark\nchild clip m2 src=Mark\nchild clip n1 src=Mark\nchild clip n2 src=Mark\n"
                 "child clip s1 src=Mark\nchild clip s2 src=Mark\nchild clip a1 src=Mark\nchild clip a2 src=Mark\n",
                 ""},
        PairCase{"AMarkMissing",
                 "child clip m1 src=Mark\nchild clip m2 src=Mark\nchild clip n1 src=Mark\nchild clip n2 src=Mark\n"
                 "child clip s1 src=Mark\nchild clip s2 src=Mark\nchild clip a1 src=Mark\n",
                 "board.clip:4: clip 'LinkBoard' (class LinkBoard) draws 2 pairs (m1..m2) but has no 'a2'"},
        PairCase{"AnEndBeyondThePairs",
                 "child clip m1 src=Mark\nchild clip n1 src=Mark\nchild clip s1 src=Mark\nchild clip a1 src=Mark\n"
                 "child clip n2 src=Mark\n",
                 "has 'n2' at board.clip:11 beyond its 1 pairs (m1..m1)"},
        PairCase{"NoEnds", "child clip n1 src=Mark\n", "has no end 'm1'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkBoardArtTest, TheShippedBoardHasSixPairs) {
  lk::ClassRegistry classes;
  registerGameClasses(classes);
  lk::AssetLibrary assets(GAME_ASSETS, classes);
  std::string fault;
  EXPECT_EQ(LinkBoard::pairsOf(*assets.definition("LinkBoard"), &fault), 6);
}

}  // namespace
