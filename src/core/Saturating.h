#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Progress counters stop at the limits of their type instead of wrapping round to a negative number, which
// would then be saved.
inline std::int32_t SaturatingAdd(std::int32_t value, std::int32_t step) {
  const std::int64_t sum = static_cast<std::int64_t>(value) + step;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}
