#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace Vorlan::HyperCasual {

// A thin layer over the device's vibrator.
class Vibration {
 public:
  static bool HasVibrator();
  static void Vibrate(std::int64_t milliseconds);
};

// Short pulses for touch feedback. The caller checks the user's switch.
class Vibrator {
 public:
  static Vibrator& Instance();

  bool Enabled() const { return _enabled; }
  std::int32_t AndroidWeakDuration = 5;
  std::int32_t AndroidStrongDuration = 100;
  std::function<void(const std::exception&)> onError;

  void VibrateWeak() { Vibration::Vibrate(AndroidWeakDuration); }
  void VibrateStrong() { Vibration::Vibrate(AndroidStrongDuration); }
  void OnError(const std::exception& e);

  // Forgets the instance so that the next use looks at the device again (tests that swap the device).
  static void ResetForTests();

 private:
  Vibrator();
  bool _enabled;
};

}  // namespace Vorlan::HyperCasual
