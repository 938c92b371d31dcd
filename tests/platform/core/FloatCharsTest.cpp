// The portable float <charconv> stands in where the standard library lacks it, so it must write and read
// exactly what the desktop's standard library does: saves, preferences and logs carry these texts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/core/FloatChars.h"

namespace pc = platform::portable_chars;

namespace {

// Writes the reference text with the standard library. The pack is empty for the shortest form, or
// holds a format, or a format and a precision. to_chars adds no terminating zero, so the string is
// cut at r.ptr.
template <class T, class... Format>
std::string Std(T value, Format... format) {
  // The longest text asked for is the largest double in fixed form with 1100 decimals: 309 digits,
  // the point and 1100 more make 1410 characters, which fits.
  char buffer[1600];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : "error";
}

// Same shape as Std, buffer size included, so that a difference between the two strings can come
// only from the conversion. A failure becomes the word "error", which no number's text equals.
template <class T, class... Format>
std::string Portable(T value, Format... format) {
  char buffer[1600];
  const auto r = pc::ToChars(buffer, buffer + sizeof buffer, value, format...);
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : "error";
}

// Checks the plain overload, which picks the notation itself, and the forced scientific one. The
// message shows the value in hexfloat because that form is exact, where a rounded decimal could
// stand for several neighbouring values.
template <class T>
void ExpectSameShortest(T value) {
  EXPECT_EQ(Portable(value), Std(value)) << "shortest of " << std::hexfloat << value;
  EXPECT_EQ(Portable(value, std::chars_format::scientific), Std(value, std::chars_format::scientific))
      << "scientific of " << std::hexfloat << value;
}

}  // namespace

TEST(FloatChars, ShortestTextMatchesTheStandardLibraryAtTheEdges) {
  // Around 16777216 (2^24) the gap between floats grows from 1 to 2, so 16777218 is the next
  // float. 3.4028235e38 is the largest float, 1.17549435e-38 the smallest normal one and 1.4e-45
  // the smallest subnormal. The NaN can be listed because texts are compared, not values.
  const float floats[] = {0.f,
                          -0.f,
                          1.f,
                          -1.f,
                          0.1f,
                          0.3f,
                          275.00003f,
                          1e-5f,
                          1.5e-5f,
                          9.9999e-6f,
                          1e15f,
                          1e16f,
                          123456790528.f,
                          16777216.f,
                          16777218.f,
                          1e20f,
                          3.4028235e38f,
                          1.17549435e-38f,
                          1.4e-45f,
                          -2.5e-44f,
                          0.5f,
                          100.f,
                          1234567.f,
                          0.000123f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (float f : floats) ExpectSameShortest(f);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: the literal becomes
  // 9007199254740992. 4.9e-324 is the smallest subnormal and 2.2250738585072014e-308 the smallest
  // normal double.
  const double doubles[] = {0.0,
                            -0.0,
                            0.1,
                            1.0 / 3.0,
                            275.0000305175781,
                            1e22,
                            1e23,
                            9007199254740993.0,
                            9999999999999998.0,
                            1.7976931348623157e308,
                            4.9e-324,
                            2.2250738585072014e-308,
                            123456789012345680.0,
                            1e-7,
                            -1e300,
                            std::numeric_limits<double>::infinity()};
  for (double d : doubles) ExpectSameShortest(d);
}

TEST(FloatChars, ShortestTextMatchesTheStandardLibraryOverRandomBitPatterns) {
  // The standard fixes this engine's output for a given seed, so a failure repeats with the same
  // values on each platform.
  std::mt19937_64 rng(20261224);
  for (int i = 0; i < 20000; ++i) {
    // Random bits rather than random values: each exponent is equally likely, so tiny, huge and
    // subnormal numbers all turn up.
    const auto bits = static_cast<std::uint32_t>(rng());
    const float f = std::bit_cast<float>(bits);
    if (std::isnan(f)) continue;  // the sign and payload of a NaN are not part of any file format
    ExpectSameShortest(f);
    // A fresh 64-bit draw, so the double is unrelated to the float above.
    const double d = std::bit_cast<double>(rng());
    if (!std::isnan(d)) ExpectSameShortest(d);
    if (HasFailure()) return;  // one value tells the fault; thousands of lines would hide it
  }
}

TEST(FloatChars, FixedAndScientificWithAPrecisionMatchTheStandardLibrary) {
  // 0.125 and 2.5 are exact in binary, so two decimals of the first and none of the second are
  // true ties, where the rounding rule shows. 0.005 is not exact and only looks like a tie.
  const double values[] = {0.0,       -0.0, 0.125, 2.5, -2.5, 0.005, 1e-300, 1.7976931348623157e308,
                           275.00003, -1e-9};
  // 1100 decimals reach past the last nonzero digit of 1e-300, which lies within 1049 places, so
  // the exact expansion and the zeros after it are both compared.
  const int precisions[] = {0, 1, 2, 6, 17, 1100};
  for (double v : values) {
    for (int p : precisions) {
      EXPECT_EQ(Portable(v, std::chars_format::fixed, p), Std(v, std::chars_format::fixed, p))
          << v << " " << p;
      EXPECT_EQ(Portable(v, std::chars_format::scientific, p), Std(v, std::chars_format::scientific, p))
          << v << " " << p;
    }
  }
}

TEST(FloatChars, AFullBufferIsReportedNotOverrun) {
  // The x characters are markers: one that changes outside the range given to a call betrays a
  // write past its end.
  char buffer[8] = "xxxxxxx";
  // "0.1234" needs six characters and only three are offered.
  const auto shortest = pc::ToChars(buffer, buffer + 3, 0.1234f);
  EXPECT_EQ(shortest.ec, std::errc::value_too_large);
  // Exactly the text's size: snprintf's terminating zero must not land past the end.
  const auto fixed = pc::ToChars(buffer, buffer + 4, 2.5, std::chars_format::fixed, 2);
  // Asserted, not just expected, because the next line builds a string up to fixed.ptr.
  ASSERT_EQ(fixed.ec, std::errc());
  EXPECT_EQ(std::string(buffer, fixed.ptr), "2.50");
  EXPECT_EQ(buffer[4], 'x');
  // One character short of "2.50".
  EXPECT_EQ(pc::ToChars(buffer, buffer + 3, 2.5, std::chars_format::fixed, 2).ec, std::errc::value_too_large);
}

TEST(FloatChars, ParsingMatchesTheStandardLibrary) {
  struct Case {
    const char* text;
    std::chars_format format;
  };
  const auto general = std::chars_format::general;
  const auto fixed = std::chars_format::fixed;
  // The list mixes whole numbers with texts refused outright ("+1", " 1", "e5", "-"), texts read
  // only in part ("1.5x", "1e+", and "0x1p3", which ends after the 0) and values out of range.
  // 1e50 overflows a float but not a double. 3.4028236e38 lies just past the point where rounding
  // still gives the largest float.
  const Case cases[] = {
      {"1.5", general},       {"-0", general},
      {"+1", general},        {" 1", general},
      {"1e50", general},      {"1e-50", general},
      {"1e-40", general},     {"-1e400", general},
      {"0e999", general},     {"inf", general},
      {"-infinity", general}, {"nan", general},
      {"1.5x", general},      {"", general},
      {".5", general},        {"5.", general},
      {"1e", general},        {"1e+", general},
      {"e5", general},        {"275.00003", general},
      {"1e5", fixed},         {"12.5", fixed},
      {"0x1p3", general},     {"-", general},
      {"00012", general},     {"3.4028236e38", general},
      {"1.4e-45", general},   {"7e-46", general},
      {"0.0000", general},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    const char* first = text.data();
    const char* last = first + text.size();
    // Runs both parsers on the same characters and compares the error, the number of characters
    // used and the value. The seed's type selects the float or the double overload.
    const auto compare = [&](auto seed, const char* type) {
      auto stdValue = seed;
      auto portableValue = seed;
      const auto s = std::from_chars(first, last, stdValue, c.format);
      const auto p = pc::FromChars(first, last, portableValue, c.format);
      EXPECT_EQ(p.ec, s.ec) << '"' << text << "\" as " << type;
      EXPECT_EQ(p.ptr - first, s.ptr - first) << '"' << text << "\" as " << type;
      // A NaN never equals itself, so for "nan" only the error and the end position are compared.
      if (!std::isnan(stdValue)) {
        EXPECT_EQ(portableValue, stdValue) << '"' << text << "\" as " << type;
      }
    };
    // No case reads as -7, so after a failed parse the comparison shows whether the portable
    // version left its output untouched as the standard one does.
    compare(-7.f, "float");
    compare(-7.0, "double");
  }
}

TEST(FloatChars, ShortestTextReadsBackExactly) {
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    // Infinities and NaNs are skipped, since this test is about finite values.
    if (!std::isfinite(f)) continue;
    char buffer[64];
    const auto w = pc::ToChars(buffer, buffer + sizeof buffer, f);
    float back = 0.f;
    const auto r = pc::FromChars(buffer, w.ptr, back, std::chars_format::general);
    ASSERT_EQ(r.ec, std::errc()) << std::string(buffer, w.ptr);
    // Bits are compared because 0 == -0 holds for values and would hide a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f))
        << std::string(buffer, w.ptr);
  }
}
