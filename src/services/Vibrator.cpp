/*
 * Sends vibration requests to the device and keeps one shared Vibrator, built on first use. Its
 * constructor asks once whether the device can vibrate, and Enabled repeats that answer until the
 * instance is reset, while each Vibrate call asks the device again.
 */
#include "services/Vibrator.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/sdk/Sdk.h"

namespace Vorlan::HyperCasual {

namespace {
std::unique_ptr<Vibrator>& TheInstance() {
  // Held by pointer so that ResetForTests can drop the object and Instance can build a new one.
  static std::unique_ptr<Vibrator> instance;
  return instance;
}
}  // namespace

bool Vibration::HasVibrator() {
  return platform::Sdk::haptics().HasVibrator();
}

void Vibration::Vibrate(std::int64_t milliseconds) {
  // Without a vibrator the request does nothing, as on a phone without one.
  platform::HapticsDevice& device = platform::Sdk::haptics();
  if (device.HasVibrator()) device.Vibrate(milliseconds);
}

Vibrator::Vibrator() : _enabled(Vibration::HasVibrator()) {}

Vibrator& Vibrator::Instance() {
  auto& instance = TheInstance();
  // Uses new directly because the constructor is private and std::make_unique could not call it.
  if (!instance) instance.reset(new Vibrator());
  return *instance;
}

void Vibrator::ResetForTests() {
  // References obtained from Instance before this call are no longer valid.
  TheInstance().reset();
}

void Vibrator::OnError(const std::exception& e) {
  platform::Log::Error(e.what());
  if (onError) onError(e);
}

}  // namespace Vorlan::HyperCasual
