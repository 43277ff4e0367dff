// The timeline semantics every clip class relies on.
#include <gtest/gtest.h>

#include <functional>

#include "class_registry.h"
#include "runtime.h"

using namespace lk;

namespace {

// The list is a function-local static, so it outlives each test and is shared by all of them. A
// test reads only its own entries because SetUp clears it, and many tests clear it again after
// start() to drop the first-frame entries.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
void note(const std::string& s) { journal().push_back(s); }

// Logs "<instance>@<frame>" at frames 1 to 3.
class Logger : public Clip {
 public:
  static void describe(ClassSpec<Logger>& c) {
    c.frame(1, &Logger::at1);
    c.frame(2, &Logger::at2);
    c.frame(3, &Logger::at3);
  }
  void at1() { note(name() + "@1"); }
  void at2() { note(name() + "@2"); }
  void at3() { note(name() + "@3"); }
};

// Frame 1 sends its child "kid" to label a2 and stops.
class Sender : public Clip {
 public:
  static void describe(ClassSpec<Sender>& c) { c.frame(1, &Sender::start); }
  void start() {
    note(name() + "@1");
    // Without the stop, the sender would go on to its second frame at the next tick.
    stop();
    // The jump is made while the kid's own frame-1 action is still waiting to run, which is the
    // case the test needs. In logger3 the label a2 is frame 2, so the kid logs "@2". With no such
    // child the action just skips the jump.
    if (auto* kid = childAs<Clip>("kid")) kid->showFrame("a2");
  }
};

// A child whose frame-2 action sends its parent elsewhere, which removes the child itself.
class ParentMover : public Clip {
 public:
  static void describe(ClassSpec<ParentMover>& c) { c.frame(2, &ParentMover::moveParent); }
  void moveParent() {
    note("mover runs");
    // The mover is placed on frames 1-2 of moverHost, so sending the parent to 3 takes the mover
    // out while this method is still on the call stack. The object must stay in memory until the
    // method returns, since the next line still calls destroyed() on it.
    static_cast<Clip*>(parent())->showFrame(3);
    note(destroyed() ? "mover destroyed" : "mover alive");
  }
};

// Halts on frame 1, so a clip of this class changes frame only when a test asks for it. The two
// handlers differ in signature, one taking the event and one not, and both add to the same
// counter, so taps counts handler calls and not pointer taps.
class Stopper : public Clip {
 public:
  static void describe(ClassSpec<Stopper>& c) { c.frame(1, &Stopper::halt); }
  void halt() { stop(); }
  void tapped(Event&) { ++taps; }
  void tappedAgain() { ++taps; }
  int taps = 0;
};

// In a child line, frames=1-2 gives the parent's frames on which the child exists. The key lines
// under "moving" give its x at later frames: it starts at 0, reaches 30 on frame 3 and 100 on
// frame 4. Tests depend on these numbers, so a change here moves their expected values.
const char* kLibrary = R"(
clip logger3
class Logger
frames 3
label 1 a1
label 2 a2

clip parent
class Logger
frames 3
child clip kid src=logger3 frames=1-2
child clip late src=logger3 frames=2-3
child clip deep src=nest frames=1

clip nest
class Logger
frames 3
child clip inner src=logger3

clip sender
class Sender
frames 2
child clip kid src=logger3

clip moverHost
frames 3
child clip mover src=moverClip frames=1-2

clip moverClip
class ParentMover
frames 2

clip idle
frames 4
child rect box w=10 h=10 fill=#00ff00
child empty hidden visible=false
child rect stepper w=10 h=10 frames=3-4

clip still
class Stopper
frames 4
label 3 three
child rect box w=100 h=50 fill=#ff0000 x=10 y=10
child rect moving w=10 h=10 frames=1-4 x=0 tween
  key 3 x=30
  key 4 x=100
)";

// The library is built from classes, and the runtime from the library and the sound. Members are
// destroyed in reverse order of declaration, so the runtime goes first and what it was built from
// outlasts it.
struct Fixture : ::testing::Test {
  ClassRegistry classes;
  std::unique_ptr<AssetLibrary> assets;
  RecordingSound sound{nullptr};
  std::unique_ptr<Runtime> rt;
  // The classes are registered before the library text is read, because its clips name them.
  void SetUp() override {
    journal().clear();
    classes.add<Logger>("Logger");
    classes.add<Sender>("Sender");
    classes.add<ParentMover>("ParentMover");
    classes.add<Stopper>("Stopper");
    assets = std::make_unique<AssetLibrary>(classes, kLibrary, "test.clip");
    rt = std::make_unique<Runtime>(*assets, sound);
  }
  Clip* start(const char* def) {
    Clip* c = rt->start(def);
    c->setName("root");
    return c;
  }
  // Advances by exactly the time left to the next tick, so one call is one frame step whatever the
  // frame rate is.
  void tick() { rt->advance(rt->msToNextTick()); }
};

using ClipTest = Fixture;

TEST_F(ClipTest, ParentActionRunsBeforeTheFirstActionsOfItsNewChildrenDepthFirst) {
  // Names are set after creation, so the root logs as "" here; the children carry their instance names.
  start("parent");
  // "late" is absent because it only comes in on frame 2. "inner" follows "deep" because it is a
  // child inside it.
  EXPECT_EQ(journal(), (std::vector<std::string>{"@1", "kid@1", "deep@1", "inner@1"}));
}

TEST_F(ClipTest, AJumpOnANewChildRunsItsDestinationInsteadOfItsFrameOne) {
  start("sender");
  EXPECT_EQ(journal(), (std::vector<std::string>{"@1", "kid@2"}));
}

TEST_F(ClipTest, PlayingAdvancesParentsBeforeChildrenAndNewChildrenWaitATick) {
  start("parent");
  journal().clear();
  tick();  // parent to 2: kid survives (to 2), late is created, deep ends
  // The action of the new child "late" runs as part of the parent's frame change, before the
  // surviving kid is advanced. "inner" logs nothing more, since it left together with "deep".
  EXPECT_EQ(journal(), (std::vector<std::string>{"root@2", "late@1", "kid@2"}));
  journal().clear();
  tick();  // parent to 3: kid ends; late advances to 2
  EXPECT_EQ(journal(), (std::vector<std::string>{"root@3", "late@2"}));
  EXPECT_EQ(rt->root()->child("kid"), nullptr);
  EXPECT_EQ(rt->root()->child("deep"), nullptr);
  journal().clear();
  tick();  // wraps to 1
  // The clip has three frames, so the tick after frame 3 shows frame 1 again.
  EXPECT_EQ(static_cast<Clip*>(rt->root())->shownFrame(), 1);
}

TEST_F(ClipTest, JumpsRunTheActionBeforeReturningAndAJumpToTheSameFrameDoesNothing) {
  Clip* root = start("logger3");
  journal().clear();
  root->showFrame("a2");
  EXPECT_EQ(journal(), (std::vector<std::string>{"root@2"}));
  // Label a2 is frame 2, so this names the frame already shown, and the journal keeps its single
  // entry.
  root->showFrame(2);
  EXPECT_EQ(journal().size(), 1u);
  EXPECT_FALSE(root->isPlaying());
  // On the frame already shown, playFrom only sets the clip playing again. The frame's action does
  // not run a second time.
  root->playFrom(2);
  EXPECT_TRUE(root->isPlaying());
  EXPECT_EQ(journal().size(), 1u);
}

TEST_F(ClipTest, CurrentLabelIsTheNearestLabelAtOrBefore) {
  Clip* root = start("still");
  // The only label is on frame 3, so frame 1 has none at or before it and the answer is empty.
  EXPECT_EQ(root->shownLabel(), "");
  root->showFrame(4);
  EXPECT_EQ(root->shownLabel(), "three");
  // frameOwnLabel counts only a label on the shown frame itself, so frame 4 has none although
  // shownLabel still gives "three".
  EXPECT_EQ(root->frameOwnLabel(), "");
  root->showFrame("three");
  EXPECT_EQ(root->frameOwnLabel(), "three");
  EXPECT_EQ(root->frameCount(), 4);
}

TEST_F(ClipTest, AMissingLabelIsReportedAndIgnored) {
  Clip* root = start("still");
  root->showFrame("nowhere");
  EXPECT_EQ(root->shownFrame(), 1);
  auto faults = rt->takeFaults();
  // An ASSERT, not an EXPECT, because the next line indexes the first fault and must not run on an
  // empty list.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("nowhere"), std::string::npos);
}

TEST_F(ClipTest, KeyframesTweenLinearlyUntilCodeMovesTheChild) {
  Clip* root = start("still");
  DisplayObject* moving = root->child("moving");
  root->showFrame(2);
  // Frame 2 lies halfway between x=0 on frame 1 and the key x=30 on frame 3, hence 15.
  EXPECT_DOUBLE_EQ(moving->x(), 15);
  root->showFrame(3);
  EXPECT_DOUBLE_EQ(moving->x(), 30);
  root->showFrame(4);
  EXPECT_DOUBLE_EQ(moving->x(), 100);
  // From here on x belongs to the code. The timeline would put the child at 0 on frame 1, yet it
  // stays at 5.
  moving->setX(5);
  root->showFrame(1);
  EXPECT_DOUBLE_EQ(moving->x(), 5);
}

TEST_F(ClipTest, VisibilitySetByCodeOutlastsFrameChanges) {
  Clip* root = start("still");
  DisplayObject* box = root->child("box");
  box->setVisible(false);
  root->showFrame(3);
  EXPECT_FALSE(box->visible());
  EXPECT_EQ(box->x(), 10);  // its position is still the timeline's
  box->setVisible(true);
  root->showFrame(1);
  EXPECT_TRUE(box->visible());
}

TEST_F(ClipTest, AChildThatSendsItsParentAwayIsDestroyedSafelyAfterItsCodeReturns) {
  Clip* root = start("moverHost");
  // A weak pointer does not keep the mover alive, so expired() shows whether its last owner has
  // let go of it once the tick is over.
  std::weak_ptr<DisplayObject> mover = root->child("mover")->weak_from_this();
  tick();  // root to 2 (mover survives), then mover to 2, whose action sends root to 3
  EXPECT_EQ(root->shownFrame(), 3);
  EXPECT_TRUE(mover.expired());
  EXPECT_EQ(journal(), (std::vector<std::string>{"mover runs", "mover destroyed"}));
}

TEST_F(ClipTest, HandlersAreIdentifiedByOwnerAndFunction) {
  Clip* root = start("still");
  auto* s = static_cast<Stopper*>(root);
  s->on(EventType::Tap, s, &Stopper::tapped);
  s->on(EventType::Tap, s, &Stopper::tapped);  // no further effect
  s->on(EventType::Tap, s, &Stopper::tappedAgain);
  // The box covers x 10 to 110 and y 10 to 60, so a press and release at 20,20 is a tap on the
  // clip.
  rt->pointerDown(20, 20);
  rt->pointerUp(20, 20);
  // One call each from tapped and tappedAgain. If the repeated registration counted, this would be
  // 3.
  EXPECT_EQ(s->taps, 2);
  s->off(EventType::Tap, s, &Stopper::tapped);
  s->off(EventType::Tap, s, &Stopper::tapped);  // harmless
  rt->pointerDown(20, 20);
  rt->pointerUp(20, 20);
  // Only tappedAgain is still registered, so the second tap adds one to the earlier two.
  EXPECT_EQ(s->taps, 3);
}

TEST_F(ClipTest, HandlersOfADestroyedOwnerNeverRun) {
  Clip* root = start("still");
  auto other = rt->createClip("still");
  auto* o = static_cast<Stopper*>(other.get());
  rt->stage().adopt(other);
  root->on(EventType::Tap, o, &Stopper::tapped);
  // The local shared pointer still holds the object after this call, so it is the destruction and
  // not the freeing of memory that ends its handlers.
  other->destroy();
  rt->pointerDown(20, 20);
  rt->pointerUp(20, 20);  // must not touch the destroyed listener
  EXPECT_FALSE(root->hasAny(EventType::Tap));
}

TEST_F(ClipTest, TimersAndTweensOfADestroyedOwnerNeverAct) {
  Clip* root = start("still");
  auto* box = root->child("box");
  int fired = 0;
  rt->timers().delay(box, 100, [&] { ++fired; });
  rt->timers().interval(box, 50, [&] { ++fired; });
  rt->tweens().to(box, 0.5, {.x = 300}, Easing::Default, 0, [&] { ++fired; });
  // After 60 ms the interval of 50 has come due once, while the delay of 100 ms and the tween of
  // half a second are still waiting.
  rt->advance(60);
  EXPECT_EQ(fired, 1);  // the interval once
  box->destroy();
  // Long enough for all three to have come due if their owner still existed.
  rt->advance(1000);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(rt->busy() && rt->timers().pending() > 0);
}

// What a host sleeps for: until input on a still screen, until the timer when only a timer waits (no
// tick in between), from tick to tick while a clip plays, and not at all once it is late.
TEST_F(ClipTest, AHostSleepsUntilTheNextDueMomentAndNeverWaitsForInputWhenLate) {
  Clip* root = start("still");
  // No value means that nothing is due at any time, so only input can change the screen.
  EXPECT_FALSE(rt->msUntilDue(0).has_value());
  EXPECT_FALSE(rt->msUntilDue(500).has_value());
  auto* box = root->child("box");
  rt->timers().interval(box, 1000, [] {});
  ASSERT_TRUE(rt->msUntilDue(0).has_value());
  EXPECT_NEAR(*rt->msUntilDue(0), 1000, 1e-6);
  // The argument is time that has already passed: 250 of the timer's 1000 ms are gone, so 750 are
  // left. Past the due moment, as with 5000 below, the answer stays at 0 and does not go negative.
  EXPECT_NEAR(*rt->msUntilDue(250), 750, 1e-6);
  EXPECT_EQ(*rt->msUntilDue(5000), 0);
  root->play();
  EXPECT_NEAR(*rt->msUntilDue(0), rt->msToNextTick(), 1e-6);
  EXPECT_EQ(*rt->msUntilDue(rt->msToNextTick() + 40), 0);  // a frame ran long: due at once
}

// Only a change someone can see marks the stage for a redraw.
TEST_F(ClipTest, OnlyAVisibleChangeMarksTheStageDirty) {
  Clip* root = start("idle");
  auto* box = root->child("box");
  auto* hidden = root->child("hidden");
  auto inner = std::make_shared<Group>();
  hidden->adopt(inner);
  auto loose = std::make_shared<Group>();
  // The object knows the runtime but has no parent, so a move of it could reach the dirty mark.
  // That it does not is due to its being off the stage.
  loose->setRuntime(rt.get());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool dirty;
  };
  // The cases run in order and build on each other. The two ticks take the clip from frame 1 to 2
  // and then to 3, where "stepper" comes in, and the move under the shown parent needs the case
  // before it.
  const Case cases[] = {
      {"a frame that changes nothing", [&] { tick(); }, false},
      {"a frame where a child comes in", [&] { tick(); }, true},
      {"the same frame again", [&] { root->showFrame(3); }, false},
      {"a move to where it stands", [&] { box->setX(box->x()); }, false},
      {"a move", [&] { box->setX(box->x() + 1); }, true},
      {"a move under a hidden parent", [&] { inner->setX(5); }, false},
      {"a move of an object not on the stage", [&] { loose->setX(5); }, false},
      {"the hidden parent shown", [&] { hidden->setVisible(true); }, true},
      {"a move once it is shown", [&] { inner->setX(6); }, true},
      {"an object hidden", [&] { box->setVisible(false); }, true},
      {"a hidden object moved", [&] { box->setX(40); }, false},
  };
  for (const Case& c : cases) {
    rt->clearDirty();
    c.change();
    EXPECT_EQ(rt->dirty(), c.dirty) << c.what;
  }
}

TEST_F(ClipTest, ADelayStartedWhenATweenEndsCountsFromThatMoment) {
  Clip* root = start("still");
  auto* box = root->child("box");
  // -1 means "not yet". If the delay never fired, the difference checked at the end would be
  // negative and the test would fail.
  int64_t tweenEnd = -1, delayFired = -1;
  rt->tweens().to(box, 0.3, {.x = 50}, Easing::Default, 0, [&] {
    tweenEnd = rt->now();
    rt->timers().delay(box, 200, [&] { delayFired = rt->now(); });
  });
  for (int i = 0; i < 30; ++i) rt->advance(rt->msToNextTick());  // frame by frame, as the window does
  ASSERT_GE(tweenEnd, 0);
  // now() counts in microseconds, so the delay of 200 ms is 200000.
  EXPECT_EQ(delayFired - tweenEnd, 200000);
}

TEST_F(ClipTest, DelaysIntervalsAndTweensRunOnTheClock) {
  Clip* root = start("still");
  auto* box = root->child("box");
  std::vector<int64_t> at;
  rt->timers().delay(root, 200, [&] { at.push_back(rt->now()); });
  TimerId id = rt->timers().interval(root, 1000, [&] { at.push_back(rt->now()); });
  bool done = false;
  rt->tweens().to(box, 0.3, {.x = 110, .alpha = 0}, Easing::Linear, 0.1, [&] { done = true; });
  rt->advance(250);
  // The tween starts after its delay of 0.1 s, so at 250 ms it has run 0.15 of its 0.3 s. Half of
  // the way from 10 to 110 is 60.
  EXPECT_NEAR(box->x(), 10 + 100 * (0.15 / 0.3), 1e-6);
  rt->advance(200);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(box->x(), 110);
  EXPECT_DOUBLE_EQ(box->alpha(), 0);
  rt->advance(2100);
  // The clock stands at 2550 ms, after the firings at 1000 and 2000 and before the one at 3000,
  // which must no longer come.
  rt->timers().cancel(id);
  rt->advance(5000);
  // Callbacks see the moment they were due, not the end of the advance: the delay reads 200000
  // although that call ran on to 250 ms.
  EXPECT_EQ(at, (std::vector<int64_t>{200000, 1000000, 2000000}));
}

TEST_F(ClipTest, BackEasingOvershootsAtBothEnds) {
  EXPECT_LT(Tweens::ease(Easing::BackInOut, 0.1), 0);
  EXPECT_GT(Tweens::ease(Easing::BackInOut, 0.9), 1);
  EXPECT_DOUBLE_EQ(Tweens::ease(Easing::BackInOut, 1), 1);
  EXPECT_DOUBLE_EQ(Tweens::ease(Easing::Default, 0), 0);
}

TEST_F(ClipTest, HitTestingHonoursVisibilityInputSwitchesAndClipping) {
  Clip* root = start("still");
  DisplayObject* box = root->child("box");
  // The point lies on the box, but the hit is reported for the clip that holds it.
  EXPECT_EQ(rt->objectUnder({20, 20}), root);
  EXPECT_EQ(rt->objectUnder({200, 200}), nullptr);
  box->setVisible(false);
  EXPECT_EQ(rt->objectUnder({20, 20}), nullptr);
  box->setVisible(true);
  root->setClipRect(Rect{0, 0, 15, 15});
  // The clip rectangle ends at 15, so the part of the box beyond it cannot be hit, while 12,12
  // still can.
  EXPECT_EQ(rt->objectUnder({20, 20}), nullptr);
  EXPECT_EQ(rt->objectUnder({12, 12}), root);
  root->setClipRect(std::nullopt);
  // A container with its children's input off takes every hit of its subtree.
  auto group = std::make_shared<Group>();
  auto inner = rt->createClip("still");
  DisplayObject* innerRaw = inner.get();
  group->adopt(inner);
  rt->stage().adopt(group);
  // The group was added to the stage after the root, so it lies above it and its inner clip takes
  // the hit at the same point.
  EXPECT_EQ(rt->objectUnder({20, 20}), innerRaw);
  group->setChildrenTakeInput(false);
  EXPECT_EQ(rt->objectUnder({20, 20}), group.get());
  group->setTakesInput(false);  // now the whole group is transparent
  EXPECT_EQ(rt->objectUnder({20, 20}), root);
}

TEST_F(ClipTest, ATapNeedsPressAndReleaseOnTheSameObject) {
  Clip* root = start("still");
  auto* s = static_cast<Stopper*>(root);
  s->on(EventType::Tap, s, &Stopper::tapped);
  rt->pointerDown(20, 20);
  rt->pointerUp(300, 300);
  EXPECT_EQ(s->taps, 0);
  rt->pointerDown(300, 300);
  rt->pointerUp(20, 20);
  EXPECT_EQ(s->taps, 0);
  rt->pointerDown(20, 20);
  // The release point differs from the press point, but both lie on the same object, which is all
  // a tap asks for.
  rt->pointerUp(25, 25);
  EXPECT_EQ(s->taps, 1);
}

TEST_F(ClipTest, DraggingKeepsTheGrabOffsetOrTheCentreAndHonoursBounds) {
  Clip* root = start("still");
  DisplayObject* box = root->child("box");  // at 10,10
  rt->pointerDown(20, 20);
  box->beginDrag(false);
  rt->pointerMove(120, 70);
  // The pointer took hold 10 right of and 10 below the box's origin. That offset is kept, so
  // 120,70 puts the box at 110,60.
  EXPECT_DOUBLE_EQ(box->x(), 110);
  EXPECT_DOUBLE_EQ(box->y(), 60);
  box->endDrag();
  rt->pointerMove(0, 0);
  EXPECT_DOUBLE_EQ(box->x(), 110);
  box->beginDrag(true, Rect{0, 0, 50, 40});
  rt->pointerMove(30, 300);
  EXPECT_DOUBLE_EQ(box->x(), 30);
  // The bounds limit the box's position, so y=300 is held at 40, while x=30 lies within 0 to 50
  // and follows the pointer.
  EXPECT_DOUBLE_EQ(box->y(), 40);
  rt->pointerUp(30, 300);
}

TEST_F(ClipTest, BoundsAndPointConversionFollowTheTransforms) {
  Clip* root = start("still");
  root->setPosition(100, 50);
  root->setScale(2);
  DisplayObject* box = root->child("box");
  // The root's scale of 2 applies to the box's offset and size before its position is added: 100 +
  // 2 * 10 = 120, 50 + 2 * 10 = 70, and 100 by 50 becomes 200 by 100.
  EXPECT_EQ(box->stageBounds(), (Rect{120, 70, 200, 100}));
  // Measured in the root's own space, the root's position and scale drop out.
  EXPECT_EQ(box->bounds(root), (Rect{10, 10, 100, 50}));
  Point g = box->toStage({0, 0});
  EXPECT_EQ(g, (Point{120, 70}));
  EXPECT_EQ(box->fromStage(g), (Point{0, 0}));
  box->setWidth(50);
  // Width is set through the scale: 50 on a box drawn 100 wide gives 0.5.
  EXPECT_DOUBLE_EQ(box->scaleX(), 0.5);
}

TEST_F(ClipTest, StackingOrderCanBeChanged) {
  auto parent = std::make_shared<Group>();
  auto a = std::make_shared<Group>(), b = std::make_shared<Group>(), c = std::make_shared<Group>();
  parent->adopt(a);
  parent->adopt(b);
  parent->adopt(c);
  parent->bringToTop(a.get());
  // The highest index is the top of the stack, so the order is now b, c, a.
  EXPECT_EQ(parent->childAt(2), a.get());
  parent->restack(a.get(), 0);
  EXPECT_EQ(parent->childAt(0), a.get());
  parent->adoptAt(c, 0);  // moves it
  EXPECT_EQ(parent->childCount(), 3);
  EXPECT_EQ(parent->childAt(0), c.get());
  // disown hands back the shared pointer and clears the child's parent.
  EXPECT_EQ(parent->disown(b.get()), b);
  EXPECT_EQ(b->parent(), nullptr);
}

}  // namespace
