#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// The desktop SDKs' record of what they were asked to send: one JSON object a line in
// "analytics/events.jsonl" of the data folder, written in order by the asynchronous file writer.
//   {"time":"2026-05-01T10:00:00.250Z","type":"event","name":"level_end","parameters":{"level_time":10.0}}
class LocalEventLog {
 public:
  static constexpr const char* kRelativePath = "analytics/events.jsonl";

  // Appends {"time", "type", "name", then the members of `fields` in their order}.
  static void Append(std::string_view type, std::string_view name, const nlohmann::ordered_json& fields);
  static std::filesystem::path file();
  // The UTC wall-clock time, ISO 8601 with milliseconds.
  static std::string Timestamp();
};

}  // namespace platform
