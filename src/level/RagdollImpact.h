#pragma once

#include <cstdint>
#include <limits>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace Vorlan {
class SoundManager;
}

// Makes a freed ragdoll part heard when it lands on the ground or another body: a contact that takes more
// than `kMinSpeed` out of the part plays "se_impact", louder the harder it lands. Parts of one ragdoll
// touching each other are not heard; one ragdoll plays at most once every `kBodyInterval` seconds of real
// time, and the whole level at most `kMaxPerFrame` a frame, so a falling body does not machine-gun.
class RagdollImpact final : public platform::Component {
 public:
  static constexpr const char* kSoundName = "se_impact";
  static constexpr float kMinSpeed = 2.f;        // m/s taken out of the body by the contact
  static constexpr float kFullSpeed = 9.f;       // m/s at and above which the impact plays at full level
  static constexpr float kQuietestDb = -20.f;    // the level of an impact at kMinSpeed
  static constexpr float kBodyInterval = 0.15f;  // real seconds
  static constexpr int kMaxPerFrame = 3;

  static void Describe(platform::FieldSet<RagdollImpact>& /*fields*/) {}

  // Puts one listener on every rigidbody at or below `owner` (once, however often it is called); they
  // share one clock as one ragdoll. Starts loading the sound.
  static void AttachTo(platform::Component& owner, Vorlan::SoundManager* sound);
  // The level, in decibels, of an impact at `speed`; rises linearly in decibels up to 0 dB at kFullSpeed.
  static float VolumeDb(float speed);

  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  platform::Ref<Vorlan::SoundManager> _sound;
  // The first part of the ragdoll, which keeps the clock for all of them (itself for the first part).
  platform::Ref<RagdollImpact> _ragdoll;
  double _lastPlayTime = -std::numeric_limits<double>::infinity();

  // Shared by every part, so that a whole body landing at once is not a burst.
  static std::int32_t s_budgetFrame;
  static int s_playedThisFrame;
};
