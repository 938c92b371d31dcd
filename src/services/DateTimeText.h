#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Vorlan {

// Date-times as text in the general form of the "en-US" conventions: "12/23/2026 3:05:09 AM". The services
// keep the first-start time this way and read it back to tell how long ago the game was installed.
class DateTimeText {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  // The UTC date-time of `time`, to the second.
  static std::string FormatGeneral(TimePoint time);
  // Reads the general form (seconds optional, "AM"/"PM" in any case, or a 24-hour time without them); the
  // text counts as UTC. None when it is not a valid date-time.
  static std::optional<TimePoint> ParseGeneral(std::string_view text);
};

}  // namespace Vorlan
