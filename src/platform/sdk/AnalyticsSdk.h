#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Outcome of the analytics SDK's check that everything it needs is present and up to date.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* ToString(DependencyStatus status);
// The status of this name; UnavailableOther for a name that is not one.
DependencyStatus DependencyStatusFromName(std::string_view name);

struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, double, std::int64_t> value;
};

// The analytics SDK as the game uses it.
class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;

  // Predefined names.
  static constexpr const char* kEventAppOpen = "app_open";
  static constexpr const char* kEventLevelStart = "level_start";
  static constexpr const char* kEventLevelEnd = "level_end";
  static constexpr const char* kParameterLevelName = "level_name";
  static constexpr const char* kParameterIndex = "index";

  using DependencyContinuation = std::function<void(DependencyStatus)>;
  // Starts the asynchronous dependency check; the continuation runs later on the main thread. Throws
  // std::runtime_error when the check cannot be started.
  virtual void CheckAndFixDependenciesAsync(DependencyContinuation continuation) = 0;

  virtual void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) = 0;
  virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
};

}  // namespace platform
