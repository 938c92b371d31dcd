/*
 * Serves integer and float draws from one shared generator, created on first use with a random
 * seed.
 */
#include "platform/core/Random.h"

namespace platform {

std::mt19937& Random::engine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

void Random::Seed(std::uint32_t seed) {
  engine().seed(seed);
}

std::int32_t Random::Range(std::int32_t minInclusive, std::int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // This distribution includes both ends, hence the minus one: Range(0, 3) yields 0, 1 or 2.
  std::uniform_int_distribution<std::int32_t> d(minInclusive, maxExclusive - 1);
  return d(engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
  return d(engine());
}

float Random::value() {
  return Range(0.f, 1.f);
}

}  // namespace platform
