/*
 * Converts between UTC time points and month/day/year text with an optional 12-hour clock.
 * ParseGeneral reads what FormatGeneral writes and also accepts a bare date, a time without
 * seconds and a 24-hour time without AM or PM. It scans left to right with Scanner, checks the
 * ranges and only then computes seconds since 1970. Malformed input gives nullopt.
 */
#include "services/DateTimeText.h"

#include <cstdio>
#include <ctime>

namespace Vorlan {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last in
  // the shifted year.
  y -= m <= 2;
  // Rounds down for negative years too, so yoe stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day counted from 1 March: 1 March gives 0, 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the origin to 1970. For 1970-01-01: era 4, yoe
  // 369, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A forward-only cursor over the text. A failed Char leaves the position alone, so optional parts
// can be tried in turn.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : _text(text) {}
  void SkipSpaces() {
    while (_pos < _text.size() && _text[_pos] == ' ') ++_pos;
  }
  // Stops after maxDigits, which also bounds the value. Surplus digits remain for the next step:
  // "123/" with a limit of 2 leaves "3/", and the slash test fails.
  bool Number(int& out, int maxDigits) {
    int digits = 0;
    int value = 0;
    while (_pos < _text.size() && _text[_pos] >= '0' && _text[_pos] <= '9' && digits < maxDigits) {
      value = value * 10 + (_text[_pos] - '0');
      ++_pos;
      ++digits;
    }
    out = value;
    return digits > 0;
  }
  bool Char(char c) {
    if (_pos < _text.size() && _text[_pos] == c) {
      ++_pos;
      return true;
    }
    return false;
  }
  std::string_view Rest() const { return _text.substr(_pos); }
  bool AtEnd() const { return _pos == _text.size(); }

 private:
  std::string_view _text;
  std::size_t _pos = 0;
};

// Only a is folded, so b must be given in upper case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string DateTimeText::FormatGeneral(TimePoint time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  int hour12 = utc.tm_hour % 12;
  // Midnight and noon both leave 0 and are written as 12; 13 becomes 1.
  if (hour12 == 0) hour12 = 12;
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", utc.tm_mon + 1, utc.tm_mday,
                utc.tm_year + 1900, hour12, utc.tm_min, utc.tm_sec, utc.tm_hour < 12 ? "AM" : "PM");
  return text;
}

std::optional<DateTimeText::TimePoint> DateTimeText::ParseGeneral(std::string_view text) {
  Scanner s(text);
  s.SkipSpaces();
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!s.Number(month, 2) || !s.Char('/') || !s.Number(day, 2) || !s.Char('/') || !s.Number(year, 4)) {
    return std::nullopt;
  }
  bool hasTime = false;
  s.SkipSpaces();
  if (!s.AtEnd()) {
    if (!s.Number(hour, 2) || !s.Char(':') || !s.Number(minute, 2)) return std::nullopt;
    // Seconds may be left out, but a second colon must be followed by digits.
    if (s.Char(':') && !s.Number(second, 2)) return std::nullopt;
    hasTime = true;
  }
  s.SkipSpaces();
  const std::string_view designator = s.Rest().substr(0, 2);
  if (!s.AtEnd()) {
    // A designator needs a time before it and must be the last two characters, so trailing spaces
    // are refused.
    if (!hasTime || s.Rest().size() != 2) return std::nullopt;
    const bool pm = EqualsIgnoringCase(designator, "PM");
    if (!pm && !EqualsIgnoringCase(designator, "AM")) return std::nullopt;
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays.
  if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const int monthDays = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  // Refuses dates a month lacks, such as 2/29/2023, while 2/29/2024 passes.
  if (day > monthDays || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const long long total = days * 86400LL + hour * 3600LL + minute * 60LL + second;
  return TimePoint(std::chrono::seconds(total));
}

}  // namespace Vorlan
