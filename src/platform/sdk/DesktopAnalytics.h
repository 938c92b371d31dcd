#pragma once

#include <vector>

#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SdkSettings.h"

namespace platform {

// The desktop's analytics SDK: the dependency check answers after a delay with the configured status (or
// cannot be started at all), and every event and user property is appended to the local event log.
class DesktopAnalytics final : public AnalyticsSdk {
 public:
  explicit DesktopAnalytics(const SdkSettings& settings) : _settings(settings) {}

  void CheckAndFixDependenciesAsync(DependencyContinuation continuation) override;
  void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) override;
  void SetUserProperty(std::string_view name, std::string_view value) override;

  void Tick(float unscaledDelta);

 private:
  struct PendingCheck {
    float timer = 0.f;
    DependencyContinuation continuation;
  };
  SdkSettings _settings;
  std::vector<PendingCheck> _checks;
};

}  // namespace platform
