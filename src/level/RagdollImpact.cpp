#include "level/RagdollImpact.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "sound/SoundManager.h"

std::int32_t RagdollImpact::s_budgetFrame = -1;
int RagdollImpact::s_playedThisFrame = 0;

void RagdollImpact::AttachTo(platform::Component& owner, Vorlan::SoundManager* sound) {
  // Loaded now, in the frame of the death, so that the first landing neither waits for the file nor
  // allocates while the body falls.
  if (sound && sound->clipManager()) sound->clipManager()->Load(kSoundName);
  RagdollImpact* first = nullptr;
  for (platform::Rigidbody* body : owner.GetComponentsInChildren<platform::Rigidbody>()) {
    platform::GameObject* part = body->gameObject();
    RagdollImpact* listener = part->GetComponent<RagdollImpact>();
    if (!listener) listener = part->AddComponent<RagdollImpact>();
    if (!first) first = listener;
    listener->_sound = sound;
    listener->_ragdoll = first;
  }
}

float RagdollImpact::VolumeDb(float speed) {
  const float t = std::clamp((speed - kMinSpeed) / (kFullSpeed - kMinSpeed), 0.f, 1.f);
  return kQuietestDb * (1.f - t);
}

void RagdollImpact::OnCollisionEnter(const platform::Collision& collision) {
  Vorlan::SoundManager* sound = _sound.get();
  const platform::Rigidbody* body = GetComponent<platform::Rigidbody>();
  if (!sound || !body || body->isKinematic() || body->mass() <= 0.f) return;
  // The contact is already resolved when it is reported, so the speed it took out of the body is the
  // impulse over the mass; the relative velocity after the step is only what is left of the bounce.
  const float speed = glm::length(collision.impulse) / body->mass();
  if (speed < kMinSpeed) return;
  RagdollImpact* ragdoll = _ragdoll ? _ragdoll.get() : this;
  // A limb folding onto its own body is not a landing.
  const platform::GameObject* otherPart = collision.rigidbody ? collision.rigidbody->gameObject() : nullptr;
  const RagdollImpact* other = otherPart ? otherPart->GetComponent<RagdollImpact>() : nullptr;
  if (other && other->_ragdoll.get() == ragdoll) return;
  const double now = platform::Time::unscaledTime();
  if (now - ragdoll->_lastPlayTime < kBodyInterval) return;
  if (platform::Time::frameCount() != s_budgetFrame) {
    s_budgetFrame = platform::Time::frameCount();
    s_playedThisFrame = 0;
  }
  if (s_playedThisFrame >= kMaxPerFrame) return;
  ++s_playedThisFrame;
  ragdoll->_lastPlayTime = now;
  // Parts of one body land together: none cuts another short.
  sound->PlaySe(kSoundName, VolumeDb(speed), false, false, 1.f, 0.f);
}
