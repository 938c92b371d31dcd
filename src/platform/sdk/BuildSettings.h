#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Values supplied with the build (ad keys, attribution tokens, addresses), read from a JSON object of
// strings. They never appear in the source, and keys are shown only masked.
class BuildSettings {
 public:
  // Reads `file`; a missing or malformed file is logged and leaves no values. Members that are not strings
  // are logged and skipped.
  static void Load(const std::filesystem::path& file);
  // The file used when none is given: $SLOWSTRIKE_BUILD_SETTINGS, else config/build_settings.json beside the
  // content folder.
  static std::filesystem::path DefaultFile();
  static void Set(std::string name, std::string value);  // tests
  static void Clear();

  // The value, or none when the build does not supply it.
  static std::optional<std::string> Get(std::string_view name);

  // Enough of a secret to recognise it in a log ("3fa1…(16)"), never the whole of it.
  static std::string Mask(std::string_view secret);

 private:
  static std::map<std::string, std::string, std::less<>>& Values();
};

}  // namespace platform
