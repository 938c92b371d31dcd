#include <gtest/gtest.h>

#include <vector>

#include "../platform/audio/AudioFixtures.h"
#include "PhysicsSceneTest.h"
#include "level/RagdollImpact.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "sound/SoundManager.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

// Boxes thrown straight down onto a ground collider, with one physics step a frame, heard through a sound
// manager on an offline mixer. Channels are not updated, so every play stays on its channel to be counted.
class RagdollImpactTest : public PhysicsSceneTest {
 protected:
  void SetUp() override {
    PhysicsSceneTest::SetUp();
    RegisterAudioLoaders();
    AudioOutput::OpenOffline(48000);
    Resources::RegisterProvider("Test/se_impact", [] { return ConstantClip(0.3f, 24000, {0.5f}); });

    auto* object = GameObject::Create("SoundManager");
    object->SetActive(false);  // the fields are read when it wakes
    sound = object->AddComponent<Vorlan::SoundManager>();
    sound->autoUpdate = false;
    sound->assetRootPath = "Test";
    sound->seChannelCount = 8;
    object->SetActive(true);

    ragdoll = GameObject::Create("Ragdoll");
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0.f, -0.5f, 0.f});
    ground->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 40.f});
  }
  void TearDown() override {
    Resources::FinishAsyncLoads();
    PhysicsSceneTest::TearDown();
    AudioOutput::Close();
  }

  // A part of the ragdoll, its bottom a little above the ground, thrown down at `speed` without gravity so
  // that it lands at that speed.
  Rigidbody* AddPart(float x, float speed, GameObject* owner = nullptr) {
    GameObject* part = GameObject::Create("Part", (owner ? owner : ragdoll)->transform());
    part->transform()->SetPosition({x, 0.2f, 0.f});
    part->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    auto* body = part->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetVelocity({0.f, -speed, 0.f});
    return body;
  }

  std::vector<float> ImpactVolumes() const {
    std::vector<float> volumes;
    for (const auto& channel : sound->seChannels()) {
      if (channel->Busy() && channel->ClipName() == RagdollImpact::kSoundName)
        volumes.push_back(channel->BaseVolume());
    }
    return volumes;
  }

  Vorlan::SoundManager* sound = nullptr;
  GameObject* ragdoll = nullptr;
};

TEST_F(RagdollImpactTest, ALandingAboveTheThresholdPlaysOnceLouderWithSpeedAndBelowItNone) {
  struct Case {
    float speed;
    std::size_t plays;
  };
  const Case cases[] = {{0.8f, 0}, {3.f, 1}, {6.f, 1}, {12.f, 1}};
  float previousDb = -1000.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    sound->StopAllSe();
    for (Transform* child : ragdoll->transform()->children()) child->gameObject()->SetActive(false);
    AddPart(0.f, c.speed);
    RagdollImpact::AttachTo(*ragdoll->transform(), sound);
    // The death loads the sound, before anything lands.
    ASSERT_EQ(sound->clipManager()->Count(), 1);
    Resources::FinishAsyncLoads();
    Frames(20);
    const std::vector<float> volumes = ImpactVolumes();
    ASSERT_EQ(volumes.size(), c.plays);
    if (c.plays == 0) continue;
    EXPECT_GT(volumes[0], previousDb);
    EXPECT_LE(volumes[0], 0.f);
    previousDb = volumes[0];
  }
  EXPECT_FLOAT_EQ(previousDb, 0.f);  // the fastest landing is past full speed
}

TEST_F(RagdollImpactTest, APartThatKeepsBouncingIsHeardOncePerIntervalABodyOnceAndManyBodiesAFewAtOnce) {
  Rigidbody* part = AddPart(0.f, 5.f);
  RagdollImpact::AttachTo(*ragdoll->transform(), sound);
  // Whenever the ground has stopped it, the part is lifted and thrown down again: it lands every few
  // frames, far more often than the interval allows.
  double firstPlay = -1.0;
  for (int frame = 0; frame < 40; ++frame) {
    if (firstPlay < 0.0 && !ImpactVolumes().empty()) firstPlay = Time::unscaledTime();
    if (part->velocity().y > -1.f) {  // stopped by the ground
      part->transform()->SetPosition({0.f, 0.2f, 0.f});
      part->SetVelocity({0.f, -5.f, 0.f});
    }
    Frames(1);
    if (firstPlay >= 0.0 && Time::unscaledTime() - firstPlay < RagdollImpact::kBodyInterval - 0.03) {
      EXPECT_EQ(ImpactVolumes().size(), 1u) << "at " << Time::unscaledTime();
    }
  }
  ASSERT_GE(firstPlay, 0.0);
  // 0.8 s of landings every few frames: the interval lets through only a handful, not one in every landing.
  const std::size_t plays = ImpactVolumes().size();
  EXPECT_GE(plays, 2u);
  EXPECT_LE(plays, 6u);

  // A whole body landing in one frame is one impact, not one for every part; many bodies landing together
  // are a few.
  sound->StopAllSe();
  part->gameObject()->SetActive(false);
  for (int i = 0; i < 6; ++i) AddPart(static_cast<float>(i), 5.f);
  RagdollImpact::AttachTo(*ragdoll->transform(), sound);
  Frames(20);
  EXPECT_EQ(ImpactVolumes().size(), 1u);

  sound->StopAllSe();
  for (int i = 0; i < 6; ++i) {
    GameObject* body = GameObject::Create("Body");
    AddPart(static_cast<float>(i), 5.f, body)->transform()->SetPosition({static_cast<float>(i), 0.2f, 3.f});
    RagdollImpact::AttachTo(*body->transform(), sound);
  }
  Frames(20);
  EXPECT_EQ(ImpactVolumes().size(), static_cast<std::size_t>(RagdollImpact::kMaxPerFrame));
}

TEST_F(RagdollImpactTest, ALimbOnItsOwnBodyIsSilentAndOnAnotherBodyIsHeard) {
  for (const bool sameBody : {true, false}) {
    SCOPED_TRACE(sameBody);
    sound->StopAllSe();
    GameObject* owner = GameObject::Create("Body");
    // A part held in the air, and above it a limb thrown down onto it.
    Rigidbody* held = AddPart(0.f, 0.f, owner);
    held->transform()->SetPosition({0.f, 1.f, 5.f});
    held->SetIsKinematic(true);
    GameObject* limbOwner = sameBody ? owner : GameObject::Create("Other");
    AddPart(0.f, 6.f, limbOwner)->transform()->SetPosition({0.f, 1.3f, 5.f});
    RagdollImpact::AttachTo(*owner->transform(), sound);
    if (!sameBody) RagdollImpact::AttachTo(*limbOwner->transform(), sound);
    Frames(10);
    EXPECT_EQ(ImpactVolumes().size(), sameBody ? 0u : 1u);
    owner->SetActive(false);
    limbOwner->SetActive(false);
  }
}

}  // namespace
