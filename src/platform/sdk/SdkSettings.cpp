/*
 * Reads the SDK settings from a JSON file on top of the built-in defaults. Load walks the members
 * of the file and looks each one up in a table that maps its name to a reader; the reader checks
 * the type and writes one field. A bad member costs only itself, because its reader returns false
 * before writing, while an unreadable file or one that is not an object yields all defaults.
 */
#include "platform/sdk/SdkSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/JsonNumber.h"
#include "platform/core/Log.h"
#include "platform/io/PersistentData.h"

namespace platform {

namespace {

using Json = nlohmann::json;
using Reader = std::function<bool(SdkSettings&, const Json&)>;

// Builds the reader for one field, choosing the check from the field's type at compile time. The
// check has to come before get, which throws on a mismatched type, and Load has no handler around
// the readers.
template <class T>
Reader Member(T SdkSettings::*member) {
  return [member](SdkSettings& s, const Json& j) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!j.is_string()) return false;
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      const std::optional<std::uint32_t> v =
          j.is_number_unsigned() ? JsonInteger<std::uint32_t>(j) : std::nullopt;
      if (!v) return false;
      s.*member = *v;
      return true;
    } else if constexpr (std::is_same_v<T, float>) {
      const std::optional<float> v = JsonFloat(j);
      if (!v) return false;
      s.*member = *v;
      return true;
    } else {
      // Reached by the double fields; a whole number such as 1 is accepted too.
      if (!j.is_number()) return false;
    }
    s.*member = j.get<T>();
    return true;
  };
}

// Built once and then shared. A new setting needs an entry here, or Load reports it as an unknown
// member and ignores it.
const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      {"country", Member(&SdkSettings::country)},
      {"consentApplies", Member(&SdkSettings::consentApplies)},
      {"initDelay", Member(&SdkSettings::initDelay)},
      {"adFill", Member(&SdkSettings::adFill)},
      {"adLatency", Member(&SdkSettings::adLatency)},
      {"adRevenue", Member(&SdkSettings::adRevenue)},
      {"bannerRevenue", Member(&SdkSettings::bannerRevenue)},
      {"bannerRefresh", Member(&SdkSettings::bannerRefresh)},
      {"adCountdown", Member(&SdkSettings::adCountdown)},
      {"adDisplayFails", Member(&SdkSettings::adDisplayFails)},
      {"adNeverCloses", Member(&SdkSettings::adNeverCloses)},
      {"autoClose", Member(&SdkSettings::autoClose)},
      {"adSeed", Member(&SdkSettings::adSeed)},
      {"analyticsStatus", Member(&SdkSettings::analyticsStatus)},
      {"analyticsDelay", Member(&SdkSettings::analyticsDelay)},
      {"reviewRequestError", Member(&SdkSettings::reviewRequestError)},
      {"reviewLaunchError", Member(&SdkSettings::reviewLaunchError)},
      {"reviewDelay", Member(&SdkSettings::reviewDelay)},
      {"offline", Member(&SdkSettings::offline)},
      {"urlOpener", Member(&SdkSettings::urlOpener)},
  };
  return readers;
}

}  // namespace

SdkSettings SdkSettings::Load(const std::filesystem::path& file) {
  SdkSettings settings;
  std::optional<std::string> text;
  try {
    text = AtomicFile::Read(file);
  } catch (const std::exception& e) {
    Log::Error(std::string("platform settings: ") + e.what() + "; using the defaults");
    return settings;
  }
  if (!text) return settings;
  // With exceptions switched off, malformed text gives a discarded value, which the next test
  // catches.
  Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    Log::Error("platform settings: " + file.string() + " is not a JSON object; using the defaults");
    return settings;
  }
  for (auto it = json.begin(); it != json.end(); ++it) {
    auto reader = Readers().find(it.key());
    if (reader == Readers().end()) {
      Log::Warning("platform settings: unknown member \"" + it.key() + "\" in " + file.string());
    } else if (!reader->second(settings, it.value())) {
      Log::Warning("platform settings: member \"" + it.key() + "\" has the wrong type; keeping its default");
    }
  }
  // The fill is a probability, so 1.5 becomes 1 and -0.2 becomes 0. No other member is
  // range-checked here.
  if (settings.adFill < 0.f || settings.adFill > 1.f) {
    Log::Warning("platform settings: adFill lies outside 0..1; limited to it");
    settings.adFill = settings.adFill < 0.f ? 0.f : 1.f;
  }
  return settings;
}

}  // namespace platform
