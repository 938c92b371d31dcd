#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/resources/ContentReader.h"

namespace Vorlan::HyperCasual {

// One A/B test: its position among the drawn groups, its name and its possible groups.
class AbTestEntry {
 public:
  std::int32_t index = 0;
  std::string prefix;
  std::vector<std::string> values;

  static AbTestEntry CreateBool(std::int32_t index, std::string prefix) {
    return {index, std::move(prefix), {"on", "off"}};
  }
};

class IVibrator {
 public:
  virtual ~IVibrator() = default;
  virtual bool HasVibrator() const = 0;
  virtual bool VibrationEnabled() const = 0;
  virtual void SetEnableVibration(bool enabled) = 0;
  virtual void VibrateWeak() = 0;
  virtual void VibrateStrong() = 0;
};

// The hub of the service layer. The game talks to the services only through it.
class SystemService final : public platform::Component, public IVibrator {
 public:
  static void Describe(platform::FieldSet<SystemService>& fields);

  void ManualStart(std::vector<AbTestEntry> abTestEntries, std::function<void()> onTestGroupAssign);
  void OnLevelStart();
  void OnLevelEnd();
  void OnLevelFail();
  platform::Routine CoShowInterstitial();

  bool HasVibrator() const override { return false; }
  bool VibrationEnabled() const override { return false; }
  void SetEnableVibration(bool /*enabled*/) override {}
  void VibrateWeak() override {}
  void VibrateStrong() override {}
  IVibrator& Vibrator() { return *this; }
};

}  // namespace Vorlan::HyperCasual
