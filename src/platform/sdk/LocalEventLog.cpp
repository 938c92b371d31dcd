/*
 * Turns each reported event into a single line of JSON and queues it for appending to a file under
 * the persistent data folder. Append stamps the time, merges the caller's members and passes the
 * text to the file writer, whose callback logs a failure; the caller is not told of it.
 */
#include "platform/sdk/LocalEventLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/core/Log.h"
#include "platform/core/WallClock.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"

namespace platform {

std::filesystem::path LocalEventLog::file() {
  return PersistentData::Resolve(kRelativePath);
}

std::string LocalEventLog::Timestamp() {
  const auto now = WallClock::Now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps only the part below a second: 12250 ms gives 250, printed as ".250".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis < 0 ? 0 : millis));
  return text;
}

void LocalEventLog::Append(std::string_view type, std::string_view name,
                           const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json line;
  line["time"] = Timestamp();
  line["type"] = type;
  line["name"] = name;
  // A member called "time", "type" or "name" replaces the value set above but keeps its place in
  // the line.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // Indent -1 keeps the object on one line, and the replace handler substitutes invalid UTF-8
  // where dump would otherwise throw.
  FileWriter::AppendLine(file(), line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                         [](const std::string& error) {
                           if (!error.empty()) Log::Error("analytics log: " + error);
                         });
}

}  // namespace platform
