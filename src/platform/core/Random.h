#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The engine's random generator: one seedable stream for the whole game (`--seed` makes runs repeatable).
class Random {
 public:
  static void Seed(std::uint32_t seed);
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static std::int32_t Range(std::int32_t minInclusive, std::int32_t maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  static float value();
  static std::mt19937& engine();
};

}  // namespace platform
