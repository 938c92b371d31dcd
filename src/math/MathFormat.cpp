/*
 * Builds number texts from the characters of platform::FloatToChars. Fixed expands the magnitude
 * exactly, cuts the text and rounds it by hand. Default takes the digits and exponent of the
 * scientific form and lays them out again. Both handle NaN and the infinities first, through
 * NonFinite.
 */
#include "math/MathFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/FloatChars.h"

namespace {

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

std::string MathFormat::Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (decimals < 0) decimals = 0;
  // Every finite double has a terminating expansion of at most 1074 fractional digits, so at this precision
  // the digits are exact and rounding can be done on the text.
  constexpr int kExact = 1100;
  // The largest double has 309 digits before the point, so with the point and kExact decimals it
  // fits.
  static thread_local char buffer[kExact + 400];
  // Formatting the magnitude makes the rounding symmetric; the sign is put back at the end.
  const auto result = platform::FloatToChars(buffer, buffer + sizeof buffer, std::fabs(value),
                                             std::chars_format::fixed, kExact);
  std::string digits(buffer, result.ptr);
  const auto point = digits.find('.');
  std::string text = digits.substr(0, point + (decimals > 0 ? decimals + 1 : 0));
  // Looks at the first dropped digit, so decimals must stay below kExact. 0.125 with two decimals
  // is cut to 0.12 and becomes 0.13.
  if (digits[point + 1 + decimals] >= '5') {
    // Carry from the last kept digit leftwards, skipping the decimal point.
    int i = static_cast<int>(text.size()) - 1;
    for (; i >= 0; --i) {
      if (text[i] == '.') continue;
      if (text[i] != '9') {
        ++text[i];
        break;
      }
      text[i] = '0';
    }
    // The carry ran through every digit: 9.96875 with one decimal goes from 9.9 to 0.0 and then to
    // 10.0.
    if (i < 0) text.insert(text.begin(), '1');
  }
  // A value that rounds to zero loses its minus sign: -0.001 with two decimals is 0.00. Default,
  // in contrast, keeps "-0".
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  if (std::signbit(value) && !zero) text.insert(text.begin(), '-');
  return text;
}

std::string MathFormat::Fixed(const glm::vec3& value, int decimals) {
  return "(" + Fixed(value.x, decimals) + ", " + Fixed(value.y, decimals) + ", " + Fixed(value.z, decimals) +
         ")";
}

std::string MathFormat::Default(float value) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0.f) return std::signbit(value) ? "-0" : "0";
  // Shortest digits first, then laid out: plain notation for exponents -5 .. 14, "E+XX" beyond.
  char buffer[64];
  const auto result =
      platform::FloatToChars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string sci(buffer, result.ptr);
  const auto e = sci.find('e');
  const bool negative = sci[0] == '-';
  std::string mantissa = sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  // Reads the signed exponent after the 'e', so "1.25e+01" gives 1.
  const int exponent = std::atoi(sci.c_str() + e + 1);
  std::string significant;
  for (char c : mantissa)
    if (c != '.') significant += c;

  std::string text;
  if (exponent < -5 || exponent >= 15) {
    text = significant.substr(0, 1);
    if (significant.size() > 1) text += "." + significant.substr(1);
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? "E-" : "E+";
    // Exponents have at least two digits, as in 1E-06.
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  } else if (exponent < 0) {
    // 0.00012 has the digits 12 and exponent -4, so three zeros follow the point.
    text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + significant;
  } else if (static_cast<int>(significant.size()) <= exponent + 1) {
    // Whole numbers are padded with zeros: digits 12 with exponent 3 give 1200.
    text = significant + std::string(static_cast<std::size_t>(exponent + 1) - significant.size(), '0');
  } else {
    // The point goes after exponent + 1 digits: 125 with exponent 1 gives 12.5.
    text = significant.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
           significant.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return negative ? "-" + text : text;
}
