// Reading a timeline: one child with many `key` lines, the shape that once took quadratic time.
#include <benchmark/benchmark.h>

#include <string>

#include "asset_library.h"

namespace {

void BM_ParseKeyLinesOfOneChild(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::string text = "clip long\nframes " + std::to_string(keys + 1) + "\nchild rect r w=1 h=1\n";
  for (int f = 2; f <= keys + 1; ++f) text += "  key " + std::to_string(f) + " x=" + std::to_string(f) + "\n";
  for (auto _ : state) {
    auto defs = lk::AssetLibrary::parseClipText(text, "long.clip");
    benchmark::DoNotOptimize(defs);
  }
  state.SetComplexityN(keys);
}
BENCHMARK(BM_ParseKeyLinesOfOneChild)->RangeMultiplier(2)->Range(2500, 20000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
