/*
 * Keeps the build's named string values in one map shared by the whole process, filled from a JSON
 * file and read by name. Load empties the map before reading, so a failed load leaves nothing from
 * an earlier one; read and parse failures are logged, not thrown. Get copies a value out, and Mask
 * shortens it for display.
 */
#include "platform/sdk/BuildSettings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/PersistentData.h"
#include "platform/resources/Resources.h"

namespace platform {

// A function-local static is built on first use, so even callers running during static
// initialisation find a ready map.
std::map<std::string, std::string, std::less<>>& BuildSettings::Values() {
  static std::map<std::string, std::string, std::less<>> values;
  return values;
}

std::filesystem::path BuildSettings::DefaultFile() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("SLOWSTRIKE_BUILD_SETTINGS"); env && *env) return env;
  return Resources::contentRoot().parent_path() / "config" / "build_settings.json";
}

void BuildSettings::Load(const std::filesystem::path& file) {
  Clear();
  std::optional<std::string> text;
  try {
    text = AtomicFile::Read(file);
  } catch (const std::exception& e) {
    Log::Error(std::string("build settings: ") + e.what() + "; the build has no keys");
    return;
  }
  if (!text) {
    Log::Error("build settings: no file at " + file.string() + "; the build has no keys");
    return;
  }
  // The false argument turns exceptions off: bad JSON comes back as a discarded value, tested
  // next.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    Log::Error("build settings: " + file.string() + " is not a JSON object; the build has no keys");
    return;
  }
  // A null member is passed over silently, as if the name were absent; a number such as 5 is
  // logged and skipped.
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.value().is_string()) {
      Values()[it.key()] = it.value().get<std::string>();
    } else if (!it.value().is_null()) {
      Log::Warning("build settings: \"" + it.key() + "\" is not a string; ignored");
    }
  }
}

void BuildSettings::Set(std::string name, std::string value) {
  Values()[std::move(name)] = std::move(value);
}

void BuildSettings::Clear() {
  Values().clear();
}

std::optional<std::string> BuildSettings::Get(std::string_view name) {
  auto it = Values().find(name);
  if (it == Values().end()) return std::nullopt;
  return it->second;
}

// A 12-character secret shows four characters and (12); an 11-character one shows only the
// ellipsis and (11).
std::string BuildSettings::Mask(std::string_view secret) {
  // Short secrets show nothing; longer ones their first four characters, which is what a reader needs to tell
  // two builds apart.
  const std::size_t shown = secret.size() >= 12 ? 4 : 0;
  return std::string(secret.substr(0, shown)) + "\u2026(" + std::to_string(secret.size()) + ")";
}

}  // namespace platform
