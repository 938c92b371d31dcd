#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class AttributionEnvironment { Sandbox, Production };
const char* ToString(AttributionEnvironment environment);

// The two attribution SDKs and the advertiser-tracking switch of the ad network, as the game uses them: one
// tracker started with an app token, one that receives conversion values under an API key.
class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual void StartTracker(const std::string& appToken, AttributionEnvironment environment) = 0;
  virtual void UpdateConversionValue(const std::string& apiKey, std::int32_t value) = 0;
  virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
};

// The desktop's: records every call in the local event log, tokens and keys masked.
class DesktopAttribution final : public AttributionSdk {
 public:
  void StartTracker(const std::string& appToken, AttributionEnvironment environment) override;
  void UpdateConversionValue(const std::string& apiKey, std::int32_t value) override;
  void SetAdvertiserTrackingEnabled(bool enabled) override;
  bool trackerStarted() const { return _trackerStarted; }

 private:
  bool _trackerStarted = false;
};

}  // namespace platform
