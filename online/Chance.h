// The game's source of random choices, a service of the runtime: the launch seeds it from the system,
// tests seed it themselves so that a random pick can be repeated.
#pragma once

#include <cstdint>
#include <random>

struct Chance {
  explicit Chance(uint32_t seed) : engine(seed) {}
  // A whole number from 1 to m, each equally likely (m >= 1).
  size_t oneTo(size_t m) { return std::uniform_int_distribution<size_t>(1, m)(engine); }
  std::mt19937 engine;
};
