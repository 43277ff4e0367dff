// Cost of one pixel-exact overlap test, as run on each release of a dragged board end.
#include <benchmark/benchmark.h>

#include <memory>

#include "sketch.h"
#include "hit_test.h"

namespace {

using namespace lk;

std::shared_ptr<Drawing> disc(double x, double y) {
  auto s = std::make_shared<Drawing>();
  s->sketch().fillColour(0x2c5d8f);
  s->sketch().addCircle(50, 50, 50);  // 100 x 100
  s->sketch().closeFill();
  s->setPosition(x, y);
  return s;
}

// Two 100 x 100 discs under one root; `offset` moves the second along the diagonal, which sets the size
// of the picture rendered (the overlap of the boxes).
void BM_ComplexHitTestObject(benchmark::State& state) {
  double offset = static_cast<double>(state.range(0));
  auto root = std::make_shared<Group>();
  DisplayObject* a = root->adopt(disc(0, 0));
  DisplayObject* b = root->adopt(disc(offset, offset));
  bool hit = false;
  for (auto _ : state) {
    hit = HitTest::complexHitTestObject(*a, *b);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit"] = hit;
}
BENCHMARK(BM_ComplexHitTestObject)->Arg(0)->Arg(30)->Arg(70)->Unit(benchmark::kMicrosecond);

}  // namespace
