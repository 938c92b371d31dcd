/*
 * Keeps the live shakes and adds them up into one displacement for the cameras. An ImpulseSource
 * copies its settings into an event, which AddImpulse stamps and stores in the single manager;
 * ImpulseListener::Offset asks for the sum and scales it by its gain. Finished events are dropped
 * whenever the sum or the count is requested.
 */
#include "platform/camerarig/Impulse.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace platform {

namespace {
float Smooth(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}
constexpr float kTwoPi = 6.2831853f;
}  // namespace

// With the default times the value is 1 at 0.1 s and 0.5 at 0.55 s, halfway through the decay. NaN
// fails the first test and gives 0, and an attack of 0 never reaches its division.
float ImpulseEnvelope::Value(float elapsed) const {
  if (!(elapsed >= 0.f) || elapsed >= duration()) return 0.f;
  if (elapsed < attackTime) return Smooth(elapsed / attackTime);
  elapsed -= attackTime;
  if (elapsed < sustainTime) return 1.f;
  elapsed -= sustainTime;
  return decayTime > 0.f ? 1.f - Smooth(elapsed / decayTime) : 0.f;
}

void ImpulseEnvelope::Describe(FieldSet<ImpulseEnvelope>& fields) {
  fields.Field("attackTime", &ImpulseEnvelope::attackTime)
      .Field("sustainTime", &ImpulseEnvelope::sustainTime)
      .Field("decayTime", &ImpulseEnvelope::decayTime);
}

ImpulseManager& ImpulseManager::instance() {
  static ImpulseManager manager;
  return manager;
}

// Events carry a start on both clocks, so changing the setting during a shake still subtracts a
// start from the matching clock.
double ImpulseManager::Elapsed(const ImpulseEvent& event) const {
  return _ignoreTimeScale ? Time::unscaledTime() - event.startUnscaledTime : Time::time() - event.startTime;
}

void ImpulseManager::AddImpulse(ImpulseEvent event) {
  event.startTime = Time::time();
  event.startUnscaledTime = Time::unscaledTime();
  // A NaN duration would never compare as finished, and Prune would keep the event for good.
  auto sanitize = [](float& v, float fallback) {
    if (!std::isfinite(v) || v < 0.f) v = fallback;
  };
  sanitize(event.envelope.attackTime, 0.f);
  sanitize(event.envelope.sustainTime, 0.f);
  sanitize(event.envelope.decayTime, 0.f);
  // The sum is not finite if any component is not, so one test keeps NaN and infinity out of the
  // camera position.
  if (!std::isfinite(event.velocity.x + event.velocity.y + event.velocity.z)) return;
  _events.push_back(event);
}

void ImpulseManager::Prune() {
  _events.erase(std::remove_if(_events.begin(), _events.end(),
                               [this](const ImpulseEvent& e) { return Elapsed(e) >= e.envelope.duration(); }),
                _events.end());
}

glm::vec3 ImpulseManager::Displacement() {
  Prune();
  glm::vec3 sum(0.f);
  for (const auto& e : _events) {
    const float t = static_cast<float>(Elapsed(e));
    // A source's defaults, velocity (0, -1, 0) and gain 0.05, swing the camera by at most 0.05
    // along y.
    const float strength = e.envelope.Value(t) * e.amplitude;
    if (strength == 0.f) continue;
    // Each axis swings at its own rate and phase, so the shake does not read as a straight back-and-forth.
    const float w = kTwoPi * e.frequency * t;
    sum += strength * glm::vec3(e.velocity.x * std::sin(w + 1.f), e.velocity.y * std::sin(1.3f * w + 2.f),
                                e.velocity.z * std::sin(0.8f * w + 0.5f));
  }
  return sum;
}

std::size_t ImpulseManager::activeImpulseCount() {
  Prune();
  return _events.size();
}

void ImpulseSource::Describe(FieldSet<ImpulseSource>& fields) {
  fields.Field("envelope", &ImpulseSource::_envelope)
      .Field("amplitudeGain", &ImpulseSource::_amplitudeGain)
      .Field("frequency", &ImpulseSource::_frequency)
      .Field("defaultVelocity", &ImpulseSource::_defaultVelocity);
}

// The event holds copies, so later changes to this source leave running shakes alone.
void ImpulseSource::GenerateImpulse(const glm::vec3& velocity) {
  ImpulseEvent event;
  event.velocity = velocity;
  event.amplitude = _amplitudeGain;
  event.frequency = _frequency;
  event.envelope = _envelope;
  ImpulseManager::instance().AddImpulse(event);
}

void ImpulseSource::DescribeTimelineTargets(TimelineTargetSet<ImpulseSource>& targets) {
  targets.EntryPoint("GenerateImpulse", [](ImpulseSource& s) { s.GenerateImpulse(); });
}

void ImpulseListener::Describe(FieldSet<ImpulseListener>& fields) {
  fields.Field("gain", &ImpulseListener::_gain);
}

glm::vec3 ImpulseListener::Offset() const {
  return ImpulseManager::instance().Displacement() * _gain;
}

}  // namespace platform
