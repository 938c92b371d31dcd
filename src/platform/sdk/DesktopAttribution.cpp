/*
 * Turns attribution calls into entries of the local event log, masking tokens and keys before they
 * are written. Only StartTracker keeps state; the other two calls write their entry whether or not
 * the tracker has started.
 */
#include "platform/core/Log.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/LocalEventLog.h"

namespace platform {

const char* ToString(AttributionEnvironment environment) {
  return environment == AttributionEnvironment::Production ? "production" : "sandbox";
}

void DesktopAttribution::StartTracker(const std::string& appToken, AttributionEnvironment environment) {
  if (_trackerStarted) {
    Log::Warning("attribution: the tracker is already started");
    return;
  }
  if (appToken.empty()) {
    Log::Error("attribution: no app token; the tracker is not started");
    return;
  }
  // Set only after both checks, so a call refused for an empty token can be followed by one that
  // starts the tracker.
  _trackerStarted = true;
  nlohmann::ordered_json fields;
  fields["parameters"] = {{"appToken", BuildSettings::Mask(appToken)},
                          {"environment", ToString(environment)}};
  LocalEventLog::Append("attribution", "start", fields);
}

void DesktopAttribution::UpdateConversionValue(const std::string& apiKey, std::int32_t value) {
  nlohmann::ordered_json fields;
  fields["parameters"] = {{"apiKey", BuildSettings::Mask(apiKey)}, {"value", value}};
  LocalEventLog::Append("attribution", "conversion_value", fields);
}

void DesktopAttribution::SetAdvertiserTrackingEnabled(bool enabled) {
  nlohmann::ordered_json fields;
  // A list holding one name-value pair still becomes a JSON object, not an array.
  fields["parameters"] = {{"enabled", enabled}};
  LocalEventLog::Append("attribution", "advertiser_tracking", fields);
}

}  // namespace platform
