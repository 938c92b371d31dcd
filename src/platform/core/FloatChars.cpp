/*
 * Converts floating-point numbers to and from text with the interface of std::to_chars and
 * std::from_chars. The FloatToChars and FloatFromChars functions go to the standard library, or in
 * the web build to portable_chars, which gets the same job done with snprintf and fast_float.
 * There, shortest output runs from ShortestDigits through the Scientific and Fixed layouts to Put,
 * which copies the text into the caller's range; input runs through Parse, which adds the range
 * errors.
 */
#include "platform/core/FloatChars.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace platform {

namespace portable_chars {
namespace {

// Writes all of the text or nothing, and no terminating zero.
std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

// The shortest decimal digits that read back as `value` (finite, non-zero), with the decimal exponent of the
// first digit: value ~ d.ddd x 10^exponent. printf rounds correctly, so the first precision that reads back
// gives the nearest of the shortest candidates.
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
  char buffer[64];
  // At max_digits10 digits (9 for float, 17 for double) every value reads back, so the loop ends
  // there at the latest. For 0.1f the first round already prints "1e-01", which reads back equal:
  // digits "1", exponent -1.
  for (int precision = 1; precision <= std::numeric_limits<T>::max_digits10; ++precision) {
    const int n = std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
    T back{};
    fast_float::from_chars(buffer, buffer + n, back);
    if (back == value || precision == std::numeric_limits<T>::max_digits10) break;
  }
  const char* e = std::strchr(buffer, 'e');
  digits.clear();
  // Collects the significand only, dropping the sign and the point; callers take the sign from the
  // value itself.
  for (const char* p = buffer; p != e; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exponent = std::atoi(e + 1);
}

std::string NonFinite(double value) {
  // Comparisons with a NaN are false, so its sign has to come from signbit.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  return value < 0 ? "-inf" : "inf";
}

std::string Scientific(bool negative, const std::string& digits, int exponent) {
  std::string text = negative ? "-" : "";
  text += digits[0];
  if (digits.size() > 1) text += "." + digits.substr(1);
  char tail[16];
  // The exponent has a sign and at least two digits, as printf writes it: 1e+05, 1e-300.
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + tail;
}

// Places the decimal point by the exponent. Digits "125" give 125 for exponent 2, 1.25 for
// exponent 0 and 0.0125 for exponent -2.
template <class T>
std::string Fixed(T value, const std::string& digits, int exponent) {
  const int count = static_cast<int>(digits.size());
  std::string text = std::signbit(value) ? "-" : "";
  if (exponent >= count - 1) {
    // A whole number: of the texts of this length the exact value is the nearest, so it is the one written.
    char buffer[400];
    // The largest double has 309 digits before the point, so 400 bytes hold any value. The sign is
    // already in `text`, hence fabs.
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(std::fabs(value)));
    // The digits filled up with zeros set the length allowed. The double nearest 1e23 pads to 24
    // characters, while its exact value, 99999999999999991611392, takes 23 and is written.
    const std::string padded = digits + std::string(static_cast<std::size_t>(exponent - count + 1), '0');
    return text + (std::strlen(buffer) <= padded.size() ? std::string(buffer) : padded);
  }
  if (exponent >= 0) return text + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
}

// With `general` set, the shorter layout wins and `format` does not matter for non-zero values;
// otherwise `format` picks the layout.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, bool general, std::chars_format format) {
  if (!std::isfinite(value)) return Put(first, last, NonFinite(value));
  const bool negative = std::signbit(value);
  // Zero has no first significant digit for ShortestDigits to find, so it is written here.
  // Negative zero keeps its sign.
  if (value == 0) {
    const std::string zero = format == std::chars_format::scientific ? "0e+00" : "0";
    return Put(first, last, negative ? "-" + zero : zero);
  }
  std::string digits;
  int exponent = 0;
  ShortestDigits(value, digits, exponent);
  const std::string scientific = Scientific(negative, digits, exponent);
  if (!general && format == std::chars_format::scientific) return Put(first, last, scientific);
  const std::string fixed = Fixed(value, digits, exponent);
  if (!general) return Put(first, last, fixed);
  // A tie goes to fixed: 10000 stays as it is because "1e+04" is also five characters, while
  // 100000 becomes "1e+05".
  return Put(first, last, fixed.size() <= scientific.size() ? fixed : scientific);
}

// Needs a non-empty range, since it reads *first. `value` is written only on success.
template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value, std::chars_format format) {
  fast_float::chars_format grammar = fast_float::chars_format::general;
  if (format == std::chars_format::fixed) grammar = fast_float::chars_format::fixed;
  if (format == std::chars_format::scientific) grammar = fast_float::chars_format::scientific;
  T parsed{};
  const auto result = fast_float::from_chars(first, last, parsed, grammar);
  if (result.ec != std::errc()) return {result.ptr, result.ec};
  // This parser saturates where the standard reports the range: infinity from digits, zero from non-zero
  // digits, and leaves the value alone then.
  const char* p = first + (*first == '-' ? 1 : 0);
  // A text starting with i or n spells out infinity or NaN, so an infinite result is then what was
  // asked for; from digits, as in 1e999, it is an overflow.
  const bool literal = *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N';
  if (!literal && std::isinf(parsed)) return {result.ptr, std::errc::result_out_of_range};
  if (parsed == 0) {
    // Stops at the exponent, whose digits say nothing about the significand: 0e5 is a true zero,
    // 1e-999 an underflow.
    for (; p != result.ptr && *p != 'e' && *p != 'E'; ++p)
      if (*p >= '1' && *p <= '9') return {result.ptr, std::errc::result_out_of_range};
  }
  value = parsed;
  return {result.ptr, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, float value) {
  return Shortest(first, last, value, true, std::chars_format::general);
}
std::to_chars_result ToChars(char* first, char* last, double value) {
  return Shortest(first, last, value, true, std::chars_format::general);
}
std::to_chars_result ToChars(char* first, char* last, float value, std::chars_format format) {
  // The shortest form in a named format exists here for scientific and fixed only; others are
  // rejected before anything is written.
  if (format != std::chars_format::scientific && format != std::chars_format::fixed)
    return {last, std::errc::invalid_argument};
  return Shortest(first, last, value, false, format);
}
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format) {
  if (format != std::chars_format::scientific && format != std::chars_format::fixed)
    return {last, std::errc::invalid_argument};
  return Shortest(first, last, value, false, format);
}

std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
  if (format != std::chars_format::fixed && format != std::chars_format::scientific)
    return {last, std::errc::invalid_argument};
  if (!std::isfinite(value)) return Put(first, last, NonFinite(value));
  const char* spec = format == std::chars_format::fixed ? "%.*f" : "%.*e";
  // The first call only measures: it returns the length without the terminating zero, so the
  // capacity check comes before any text is built.
  const int n = std::snprintf(nullptr, 0, spec, precision, value);
  if (n < 0 || last - first < n) return {last, std::errc::value_too_large};
  // snprintf writes a terminating zero after the text, which may not fit the caller's buffer.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), spec, precision, value);
  text.pop_back();
  return Put(first, last, text);
}

std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format) {
  // Parse looks at the first character, so an empty range has to be turned away here.
  if (first == last) return {first, std::errc::invalid_argument};
  return Parse(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format) {
  if (first == last) return {first, std::errc::invalid_argument};
  return Parse(first, last, value, format);
}

}  // namespace portable_chars

// The web build's standard library declares the floating-point overloads deleted.
#if defined(__EMSCRIPTEN__)
namespace impl = portable_chars;
// Variadic, so one macro serves the overloads with and without a format or precision, and overload
// resolution picks the target.
#define SLOWSTRIKE_TO_CHARS(...) impl::ToChars(__VA_ARGS__)
#define SLOWSTRIKE_FROM_CHARS(...) impl::FromChars(__VA_ARGS__)
#else
#define SLOWSTRIKE_TO_CHARS(...) std::to_chars(__VA_ARGS__)
#define SLOWSTRIKE_FROM_CHARS(...) std::from_chars(__VA_ARGS__)
#endif

std::to_chars_result FloatToChars(char* first, char* last, float value) {
  return SLOWSTRIKE_TO_CHARS(first, last, value);
}
std::to_chars_result FloatToChars(char* first, char* last, double value) {
  return SLOWSTRIKE_TO_CHARS(first, last, value);
}
std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format format) {
  return SLOWSTRIKE_TO_CHARS(first, last, value, format);
}
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format) {
  return SLOWSTRIKE_TO_CHARS(first, last, value, format);
}
// `precision` counts the digits after the point, so the output is rounded to that length and need
// not read back as the same value.
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format,
                                  int precision) {
  return SLOWSTRIKE_TO_CHARS(first, last, value, format, precision);
}
// On failure `value` keeps its old content, so callers must check `ec`. On success `ptr` marks the
// first character not consumed, which may lie before `last`.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value,
                                      std::chars_format format) {
  return SLOWSTRIKE_FROM_CHARS(first, last, value, format);
}
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value,
                                      std::chars_format format) {
  return SLOWSTRIKE_FROM_CHARS(first, last, value, format);
}

}  // namespace platform
