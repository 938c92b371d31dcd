/*
 * Turns numbers into text and text into numbers without asking the process locale. The parsers
 * check the characters first and then hand plain text to a conversion that must end exactly at the
 * last character, so a partly numeric string gives no value instead of its leading number. Failure
 * is an empty optional, not an exception. ParseInt and ParseFloat trim and accept a sign, while
 * ParseDigits and ParseUnsignedDecimal take the text as it stands.
 */
#include "services/NumberText.h"

#include <charconv>
#include <cmath>

#include "platform/core/FloatChars.h"

namespace Vorlan {

namespace {
std::string_view Trim(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}
// Empty text is refused, which is how the callers turn down a lone "-", "1." and ".5".
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
}  // namespace

std::string NumberText::Format(double value, int decimals) {
  // The largest double has 309 digits before the point, so with sign and point about 200 decimals
  // still fit.
  char buffer[512];
  auto [end, ec] =
      platform::FloatToChars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return std::isnan(value) ? "NaN" : value < 0 ? "-Infinity" : "Infinity";
  return std::string(buffer, end);
}

std::string NumberText::Shortest(float value) {
  char buffer[64];
  auto [end, ec] = platform::FloatToChars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

std::string NumberText::Shortest(double value) {
  char buffer[64];
  auto [end, ec] = platform::FloatToChars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

std::optional<std::int32_t> NumberText::ParseInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!AllDigits(text)) return std::nullopt;
  // The magnitude is read in 64 bits because "-2147483648" is valid while 2147483648 does not fit
  // 32 bits; the range is tested after the sign is applied.
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<float> NumberText::ParseFloat(std::string_view text) {
  text = Trim(text);
  std::string cleaned;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool digitSeen = false;
  bool pointSeen = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digitSeen = true;
      cleaned += c;
    } else if (c == ',' && !pointSeen && digitSeen) {
      continue;  // grouping
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      cleaned += c;
    } else if ((c == 'e' || c == 'E') && digitSeen) {
      // The exponent is copied unchecked with all that follows it; the end test after the
      // conversion refuses leftovers such as "1e5x".
      cleaned += text.substr(i);
      break;
    } else {
      return std::nullopt;
    }
  }
  if (!digitSeen) return std::nullopt;
  float value = 0.f;
  auto [end, ec] = platform::FloatFromChars(cleaned.data(), cleaned.data() + cleaned.size(), value);
  if (ec != std::errc() || end != cleaned.data() + cleaned.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::int64_t> NumberText::ParseDigits(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> NumberText::ParseUnsignedDecimal(std::string_view text) {
  const auto point = text.find('.');
  // Without a point the position is npos, and substr then yields the whole text. A second point,
  // as in "1.2.3", lands in the fraction and fails its digit check.
  const std::string_view whole = text.substr(0, point);
  if (!AllDigits(whole)) return std::nullopt;
  if (point != std::string_view::npos && !AllDigits(text.substr(point + 1))) return std::nullopt;
  float value = 0.f;
  auto [end, ec] =
      platform::FloatFromChars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string NumberText::Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Plain range tests leave the bytes of multi-byte UTF-8 letters as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace Vorlan
