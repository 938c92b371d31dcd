#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace platform {

// Numbers read from JSON (any nlohmann value type) into a narrower type. The range is checked on the value as
// stored, before any conversion: converting an out-of-range floating value to an integer is undefined, and an
// integer conversion would silently wrap. Nothing is returned for a value the target cannot hold exactly.
template <class Int, class Json>
std::optional<Int> JsonInteger(const Json& j) {
  if (j.is_number_unsigned()) {
    const auto u = j.template get<std::uint64_t>();
    if (!std::in_range<Int>(u)) return std::nullopt;
    return static_cast<Int>(u);
  }
  if (j.is_number_integer()) {
    const auto s = j.template get<std::int64_t>();
    if (!std::in_range<Int>(s)) return std::nullopt;
    return static_cast<Int>(s);
  }
  if (j.is_number_float()) {
    // A whole number written with a fraction or exponent ("4.0", "1e3") is still that number.
    const double d = j.template get<double>();
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    // max() + 1 is a power of two and exact as a double, unlike max() itself for 64-bit types.
    constexpr double beyond = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (!(d >= lowest && d < beyond) || d != std::trunc(d)) return std::nullopt;
    return static_cast<Int>(d);
  }
  return std::nullopt;
}

// A finite number that fits a float; nothing otherwise.
template <class Json>
std::optional<float> JsonFloat(const Json& j) {
  if (!j.is_number()) return std::nullopt;
  const double d = j.template get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::nullopt;
  }
  return static_cast<float>(d);
}

}  // namespace platform
