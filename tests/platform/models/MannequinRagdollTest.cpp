/*
 * Drops a mannequin as a ragdoll on a flat floor and checks the pose it ends in. The fixture sets
 * up physics, animation and the floor; the test counts bodies and joints, notes each bone's
 * distance to its parent, then turns the Animator off and lets the simulation run. Afterwards it
 * compares the distances with the noted ones and uses Bend to check knees and elbows. The
 * distances must be taken before the fall, while the body still stands in its built pose.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/models/Mannequin.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "support/SceneFixture.h"

namespace {

using platform::Animator;
using platform::HumanBodyBones;
using B = HumanBodyBones;

// Signed bend of a hinge bone about its parent's local X (knees) or Y (elbows), in degrees.
float Bend(const platform::Transform& bone, int axis) {
  glm::quat q = bone.localRotation();
  if (q.w < 0.f) q = -q;  // the same rotation; the angle is read in (-180, 180]
  const float c = axis == 0 ? q.x : q.y;
  // A turn by angle a about one axis has w = cos(a/2) and sin(a/2) on that axis, so twice the
  // arctangent gives a back. For 90 degrees both are about 0.707, the arctangent is 45, and the
  // result 90. If the bone also turned about other axes, this is the share about the chosen one.
  return glm::degrees(2.f * std::atan2(c, q.w));
}

// With the animation off the mannequin falls on the floor as a ragdoll: it ends lying down, in one piece,
// with its knees and elbows bent only the way they bend.
class MannequinRagdollTest : public test::SceneTest {
 protected:
  void SetUp() override {
    frameDelta = 1.f / 60.f;
    SceneTest::SetUp();
    platform::RegisterAnimationTypes();
    platform::RegisterPhysicsTypes();
    app->AddSystem<platform::PhysicsSystem>();
    app->AddSystem<platform::AnimatorSystem>();
    auto* floor = platform::GameObject::Create("Floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0. World heights below are
    // therefore heights above the floor.
    floor->transform()->SetPosition({0.f, -0.5f, 0.f});
    floor->AddComponent<platform::BoxCollider>()->SetSize({20.f, 1.f, 20.f});
  }
};

TEST_F(MannequinRagdollTest, FallsInOnePieceWithHumanJoints) {
  auto* root = platform::MakeMannequinTemplate({}, "Models/RagdollTest")->Instantiate();
  auto* animator = root->GetComponent<Animator>();
  // Sixteen bodies joined in a tree need fifteen joints, one for each body except the root.
  ASSERT_EQ(root->GetComponentsInChildren<platform::Rigidbody>().size(), 16u);
  EXPECT_EQ(root->GetComponentsInChildren<platform::CharacterJoint>().size(), 15u);
  for (B b : {B::Hips, B::Spine, B::Chest, B::Head, B::LeftUpperArm, B::RightLowerArm, B::LeftHand,
              B::RightUpperLeg, B::LeftLowerLeg, B::RightFoot})
    EXPECT_NE(animator->GetBoneTransform(b)->gameObject()->GetComponent<platform::Rigidbody>(), nullptr);
  std::vector<float> rest;
  // Starts at 1 because bone 0 is the root and has no parent to dereference. As a result, bone i
  // is stored at rest[i - 1].
  for (int i = 1; i < platform::kHumanBoneCount; ++i) {
    const auto bone = platform::BoneAt(i);
    rest.push_back(glm::length(animator->GetBoneTransform(bone)->position() -
                               animator->GetBoneTransform(*platform::HumanBoneParent(bone))->position()));
  }
  animator->SetEnabled(false);
  // A push so it does not just fold straight down.
  animator->GetBoneTransform(B::Chest)->gameObject()->GetComponent<platform::Rigidbody>()->SetVelocity(
      {0.f, 0.f, 1.5f});
  // At 1/60 s a frame, 240 frames give the body four seconds to fall and settle.
  Frames(240);
  EXPECT_LT(animator->GetBoneTransform(B::Head)->position().y, 0.5f) << "still standing";
  EXPECT_LT(animator->GetBoneTransform(B::Hips)->position().y, 0.4f);
  for (int i = 1; i < platform::kHumanBoneCount; ++i) {
    const auto bone = platform::BoneAt(i);
    const glm::vec3 p = animator->GetBoneTransform(bone)->position();
    // Asserted before the comparisons, since an infinite height would pass the floor check below.
    // It also stops at the first broken bone instead of reporting the rest.
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, -0.05f) << platform::HumanBoneName(bone) << " sank through the floor";
    const float length =
        glm::length(p - animator->GetBoneTransform(*platform::HumanBoneParent(bone))->position());
    // The solver may stretch a joint a little; 3 cm is the most a bone may drift from its parent.
    EXPECT_NEAR(length, rest[static_cast<std::size_t>(i - 1)], 0.03f)
        << platform::HumanBoneName(bone) << " came apart";
  }
  // Knees fold towards positive X. The 15 degrees allowed the other way leave room for a joint
  // limit giving slightly under load.
  for (B knee : {B::LeftLowerLeg, B::RightLowerLeg}) {
    const float bend = Bend(*animator->GetBoneTransform(knee), 0);
    EXPECT_GT(bend, -15.f) << platform::HumanBoneName(knee) << " bent backwards";
    EXPECT_LT(bend, 150.f);
  }
  // The arms mirror each other, so the left elbow folds towards positive Y and the right towards
  // negative. Negating the right one lets both use the same limits: a fold of -90 is checked as
  // 90.
  EXPECT_GT(Bend(*animator->GetBoneTransform(B::LeftLowerArm), 1), -15.f) << "left elbow bent backwards";
  EXPECT_LT(-Bend(*animator->GetBoneTransform(B::RightLowerArm), 1), 150.f);
  EXPECT_GT(-Bend(*animator->GetBoneTransform(B::RightLowerArm), 1), -15.f) << "right elbow bent backwards";
}

}  // namespace
