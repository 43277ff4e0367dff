// Chance for the game: one seeded source per runtime, so that a script or a test can play the same
// game twice.
#pragma once

#include <cstdint>
#include <random>

namespace lk {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void reseed(uint64_t seed) { engine_.seed(seed); }
  // Uniform in [0, 1).
  double fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  // Uniform in 0..n-1; 0 when n < 1.
  int below(int n) { return n < 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine_); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace lk
