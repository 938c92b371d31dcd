#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vorlan {

// Numbers as text with the "en-US" conventions, whatever the process locale: "." for decimals, no grouping.
class NumberText {
 public:
  // Fixed number of decimals ("{0:F2}").
  static std::string Format(double value, int decimals);
  // The shortest text that reads back as the same value ("250", "275.00003", "0.0167").
  static std::string Shortest(float value);
  static std::string Shortest(double value);

  // Integer rules: optional spaces around, an optional sign, decimal digits.
  static std::optional<std::int32_t> ParseInt(std::string_view text);
  // Floating-point rules: optional spaces around, sign, digits with "," grouping, a decimal point, exponent.
  static std::optional<float> ParseFloat(std::string_view text);
  // Decimal digits only, as a 64-bit number; none on anything else or on overflow.
  static std::optional<std::int64_t> ParseDigits(std::string_view text);
  // Decimal digits with an optional fraction ("12", "1.5"); nothing else.
  static std::optional<float> ParseUnsignedDecimal(std::string_view text);

  static std::string Lower(std::string_view text);  // ASCII letters only
};

}  // namespace Vorlan
