#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "Ragdoll.h"
#include "platform/core/Time.h"

using namespace platform;

namespace test {
namespace {

class RagdollTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, false, Body::None);
    bones = BuildRagdoll({0, 1.6f, 0});
  }

  // Largest distance between a joint's two sides: the child bone's origin and where the parent holds it.
  float WidestJointGap() const {
    float widest = 0.f;
    const auto& table = RagdollBones();
    for (std::size_t i = 1; i < bones.size(); ++i) {
      const Transform* parent = bones[static_cast<std::size_t>(table[i].parent)]->transform();
      const glm::vec3 held = parent->TransformPoint(table[i].local);
      widest = std::max(widest, glm::length(held - bones[i]->transform()->position()));
    }
    return widest;
  }
  float FastestBone() const {
    float fastest = 0.f;
    for (GameObject* bone : bones)
      fastest = std::max(fastest, glm::length(bone->GetComponent<Rigidbody>()->velocity()));
    return fastest;
  }

  std::vector<GameObject*> bones;
};

TEST_F(RagdollTest, FallsStaysTogetherAndSettles) {
  float widestGap = 0.f;
  for (int i = 0; i < 200; ++i) {  // 4 s
    Frame();
    widestGap = std::max(widestGap, WidestJointGap());
  }
  EXPECT_LT(widestGap, 0.06f);  // the hardest moment is the feet landing
  EXPECT_LT(WidestJointGap(), 0.005f);
  EXPECT_LT(FastestBone(), 0.1f);
  const float hips = bones[0]->transform()->position().y;
  EXPECT_GT(hips, 0.05f);  // lying on the ground, not through it
  EXPECT_LT(hips, 0.5f);   // and it did fold down
}

TEST_F(RagdollTest, RestingRagdollStaysAtRestForTenRealSecondsInSlowMotion) {
  Frames(200);
  std::vector<glm::vec3> rest;
  for (GameObject* bone : bones) rest.push_back(bone->transform()->position());

  // The game's slow motion: 50 steps per real second, each 1/1200 of the normal one.
  Time::SetTimeScale(1.f / 1200.f);
  Time::SetFixedDeltaTime(0.02f / 1200.f);
  app->SetFixedFrameDelta(1.f / 60.f);
  float drift = 0.f;
  for (int i = 0; i < 600; ++i) {
    Frame();
    for (std::size_t b = 0; b < bones.size(); ++b) {
      drift = std::max(drift, glm::length(bones[b]->transform()->position() - rest[b]));
    }
  }
  EXPECT_LT(drift, 2e-3f);  // at most the last millimetre of ground contact being pushed out
  EXPECT_LT(FastestBone(), 0.1f);
  EXPECT_LT(WidestJointGap(), 0.02f);
}

TEST_F(RagdollTest, KinematicRagdollFollowsItsAnimatedBonesAndFallsWhenReleased) {
  for (GameObject* bone : bones) bone->GetComponent<Rigidbody>()->SetIsKinematic(true);
  Frames(20);
  EXPECT_NEAR(bones[0]->transform()->position().y, 1.6f, 1e-5f);
  EXPECT_EQ(PhysicsSystem::ActiveStats().solvedJoints, 0) << "joints between animated bones do nothing";
  bones[0]->transform()->SetPosition({1, 1.6f, 0});  // the animation moves the hips
  Frame();
  EXPECT_NEAR(bones[0]->GetComponent<Rigidbody>()->position().x, 1.f, 1e-5f);
  for (GameObject* bone : bones) {
    bone->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    bone->GetComponent<Rigidbody>()->SetIsKinematic(false);
  }
  Frames(50);
  EXPECT_EQ(PhysicsSystem::ActiveStats().solvedJoints, static_cast<int>(bones.size()) - 1);
  EXPECT_LT(bones[0]->transform()->position().y, 1.f);
  EXPECT_LT(WidestJointGap(), 0.06f);
}

}  // namespace
}  // namespace test
