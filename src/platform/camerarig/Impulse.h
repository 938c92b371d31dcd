#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"
#include "platform/timeline/TimelineTargets.h"

namespace platform {

// The strength of a shake over its life: rises over the attack, holds over the sustain, dies over the
// decay. Seconds.
struct ImpulseEnvelope {
  float attackTime = 0.f;
  float sustainTime = 0.2f;
  float decayTime = 0.7f;

  float duration() const { return attackTime + sustainTime + decayTime; }
  // 0 before the start and after the end, 1 during the sustain, eased in between.
  float Value(float elapsed) const;

  static void Describe(FieldSet<ImpulseEnvelope>& fields);
};

// One shake in progress.
struct ImpulseEvent {
  glm::vec3 velocity{0.f};  // direction and strength of the shake
  float amplitude = 1.f;    // metres of displacement per unit of velocity at full strength
  float frequency = 12.f;   // oscillations per second
  ImpulseEnvelope envelope;
  double startTime = 0.0;          // on the game clock
  double startUnscaledTime = 0.0;  // on the unscaled clock
};

// All shakes of the game, on one clock: game time, or with ignoreTimeScale unscaled time, so that a shake
// still plays out while the game is slowed almost to a stop.
class ImpulseManager {
 public:
  static ImpulseManager& instance();

  bool ignoreTimeScale() const { return _ignoreTimeScale; }
  void SetIgnoreTimeScale(bool ignore) { _ignoreTimeScale = ignore; }

  // Starts a shake now.
  void AddImpulse(ImpulseEvent event);
  // The displacement that every live shake adds together at this moment; forgets finished ones.
  glm::vec3 Displacement();
  std::size_t activeImpulseCount();
  void Clear() { _events.clear(); }

 private:
  double Elapsed(const ImpulseEvent& event) const;
  void Prune();

  std::vector<ImpulseEvent> _events;
  bool _ignoreTimeScale = false;
};

// Emits shakes: GenerateImpulse(velocity) starts one with this source's envelope and gains.
//
// Content fields: "envelope" { "attackTime", "sustainTime", "decayTime" }, "amplitudeGain" (0.05),
// "frequency" (12), "defaultVelocity" ([0, -1, 0]).
class ImpulseSource final : public Component {
 public:
  static void Describe(FieldSet<ImpulseSource>& fields);

  ImpulseEnvelope& envelope() { return _envelope; }
  const ImpulseEnvelope& envelope() const { return _envelope; }
  float amplitudeGain() const { return _amplitudeGain; }
  void SetAmplitudeGain(float gain) { _amplitudeGain = gain; }

  void GenerateImpulse(const glm::vec3& velocity);
  // With the default velocity.
  void GenerateImpulse() { GenerateImpulse(_defaultVelocity); }

  // Timeline markers may call "GenerateImpulse" (with the default velocity).
  static void DescribeTimelineTargets(TimelineTargetSet<ImpulseSource>& targets);

 private:
  ImpulseEnvelope _envelope;
  float _amplitudeGain = 0.05f;
  float _frequency = 12.f;
  glm::vec3 _defaultVelocity{0.f, -1.f, 0.f};
};

// On a virtual camera: adds the live shakes, times its gain, to the camera's position.
// Content field: "gain" (1).
class ImpulseListener final : public Component {
 public:
  static void Describe(FieldSet<ImpulseListener>& fields);

  float gain() const { return _gain; }
  void SetGain(float gain) { _gain = gain; }
  glm::vec3 Offset() const;

 private:
  float _gain = 1.f;
};

}  // namespace platform
