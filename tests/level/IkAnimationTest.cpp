/*
 * Checks a component that keeps IK points as offsets from its own object and hands them to a
 * humanoid rig's animator. The fixture puts the animator and the IK target on the rig and the
 * driver on a separate object, which is activated once it points at that target. Some tests call
 * the head, body and hand steps directly and read back what the animator holds. Others run a
 * frame, so that the driver registers with the target and the solved bones can be measured. Object
 * positions are set before the frame or call that reads them.
 */
#include <gtest/gtest.h>

#include "level/IkAnimation.h"
#include "level/IkAnimationTarget.h"
#include "platform/animation/HumanoidRigFixture.h"
#include "platform/core/MathUtil.h"
#include "support/SceneFixture.h"

namespace {

using platform::Animator;
using platform::AvatarIKGoal;
using platform::AvatarIKHint;
using platform::GameObject;
using platform::HumanBodyBones;
namespace math = platform::math;

// The bound is strict, and a NaN component makes the comparison false, so a broken position fails
// the check. The default suits plain vector arithmetic; checks on bones that went through the IK
// solver pass a wider tolerance.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
  return glm::length(a - b) < eps;
}

class IkAnimationTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    app->AddSystem<platform::AnimatorSystem>();
    rig = test::MakeHumanoidRig("Enemy");
    animator = rig->AddComponent<Animator>();
    ikTarget = rig->AddComponent<IkAnimationTarget>();
    driverObject = GameObject::Create("Driver");
    driverObject->SetActive(false);  // enabled only once its target is set, as content does
    driver = driverObject->AddComponent<IkAnimation>();
    driver->target = ikTarget;
    // Activation enables the driver, which is when it fills its bone map from the target. Enabled
    // with a null target it would log and keep an empty map, as the orphan driver further down
    // shows.
    driverObject->SetActive(true);
  }
  // Every world position the driver hands to the animator, in a fixed order.
  std::vector<glm::vec3> WorldPositions() const {
    // Callers compare two of these lists index by index and print the index on failure, so the
    // order matters: goal before hint for each limb, and index 3, for instance, is the left hand's
    // hint.
    return {driver->ikHeadPosition(),          driver->ikBodyPosition(),
            driver->ikLeftHandGoalPosition(),  driver->ikLeftHandHintPosition(),
            driver->ikRightHandGoalPosition(), driver->ikRightHandHintPosition(),
            driver->ikLeftFootGoalPosition(),  driver->ikLeftFootHintPosition(),
            driver->ikRightFootGoalPosition(), driver->ikRightFootHintPosition()};
  }

  GameObject* rig = nullptr;
  Animator* animator = nullptr;
  IkAnimationTarget* ikTarget = nullptr;
  // The driver has its own object, so a test can move it without moving the rig.
  GameObject* driverObject = nullptr;
  IkAnimation* driver = nullptr;
};

// The object's rotation and scale must not reach the points. The left foot's default offset of
// (-0.1, 0, 0) goes from (-0.1, 0, 0) to (0.9, 0, 0); with the full transform applied it would end
// up 0.3 from the object and off the x axis.
TEST_F(IkAnimationTest, MovingTheObjectCarriesEveryPointAlongAndOnlyTheBodyRotationTurns) {
  driver->ikBodyLocalRotation = math::Euler(0.f, 30.f, 0.f);
  const std::vector<glm::vec3> before = WorldPositions();
  driverObject->transform()->SetPosition({1.f, 0.f, 0.f});
  driverObject->transform()->SetRotation(math::Euler(0.f, 90.f, 0.f));
  driverObject->transform()->SetLocalScale(glm::vec3(3.f));
  const std::vector<glm::vec3> after = WorldPositions();
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(Near(after[i], before[i] + glm::vec3(1, 0, 0))) << i;
  // Both turns are about the vertical axis, so the expected rotation is a yaw of 120 degrees. The
  // angle between the two rotations is compared because q and -q describe the same one.
  EXPECT_LT(math::Angle(driver->ikBodyRotation(), math::Euler(0.f, 30.f, 0.f) * math::Euler(0.f, 90.f, 0.f)),
            0.01f);
  // Writing the rotation stores it relative to the object's: reading it back gives what was written.
  driver->SetIkBodyRotation(math::Euler(10.f, 0.f, 0.f));
  // The object is still turned by 90 degrees here, so a setter that stored the world rotation
  // unchanged would read back wrongly.
  EXPECT_LT(math::Angle(driver->ikBodyRotation(), math::Euler(10.f, 0.f, 0.f)), 0.01f);
}

TEST_F(IkAnimationTest, WritingAWorldPositionChangesTheOffsetNotTheObject) {
  driverObject->transform()->SetPosition({2.f, 0.f, -1.f});
  driver->SetIkLeftHandGoalPosition({0.5f, 1.2f, 0.3f});
  EXPECT_TRUE(Near(driver->ikLeftHandGoalPosition(), {0.5f, 1.2f, 0.3f}));
  // The stored offset is the world point minus the object's position: (0.5 - 2, 1.2 - 0, 0.3 + 1)
  // gives (-1.5, 1.2, 1.3).
  EXPECT_TRUE(Near(driver->ikLeftHandLocalPosition, {-1.5f, 1.2f, 1.3f}));
  EXPECT_TRUE(Near(driverObject->transform()->position(), {2.f, 0.f, -1.f}));
}

TEST_F(IkAnimationTest, AHandAtWeightZeroZeroesItsWeightsAndWritesNothingElse) {
  // The animator is filled with recognisable values first, and with weights other than zero, so
  // that both an unwanted write and a missing reset would show.
  const glm::vec3 sentinel{7.f, 7.f, 7.f};
  const glm::quat sentinelRotation = math::Euler(0.f, 0.f, 45.f);
  animator->SetIKPosition(AvatarIKGoal::LeftHand, sentinel);
  animator->SetIKRotation(AvatarIKGoal::LeftHand, sentinelRotation);
  animator->SetIKHintPosition(AvatarIKHint::LeftElbow, sentinel);
  animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.7f);
  animator->SetIKRotationWeight(AvatarIKGoal::LeftHand, 0.7f);
  animator->SetIKHintPositionWeight(AvatarIKHint::LeftElbow, 0.7f);
  driver->ikLeftHandWeight = 0.f;
  driver->ikRightHandWeight = 0.6f;
  driver->ikRightHandGoalRotation = math::Euler(0.f, 90.f, 0.f);
  driver->HandIk(*animator);
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.f);
  EXPECT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::LeftHand), 0.f);
  EXPECT_EQ(animator->GetIKHintPositionWeight(AvatarIKHint::LeftElbow), 0.f);
  // Exact equality is right here because these values must not have been written again since the
  // test set them.
  EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand), sentinel);
  EXPECT_EQ(animator->GetIKRotation(AvatarIKGoal::LeftHand), sentinelRotation);
  EXPECT_EQ(animator->GetIKHintPosition(AvatarIKHint::LeftElbow), sentinel);
  // The other hand gets its weight on all three and its points.
  EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.6f);
  EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0.6f);
  EXPECT_FLOAT_EQ(animator->GetIKHintPositionWeight(AvatarIKHint::RightElbow), 0.6f);
  EXPECT_TRUE(Near(animator->GetIKPosition(AvatarIKGoal::RightHand), driver->ikRightHandGoalPosition()));
  // The goal rotation is passed on as stored, so it can be compared exactly, while the positions
  // are computed from the object's position and get a tolerance.
  EXPECT_EQ(animator->GetIKRotation(AvatarIKGoal::RightHand), driver->ikRightHandGoalRotation);
  EXPECT_TRUE(Near(animator->GetIKHintPosition(AvatarIKHint::RightElbow), driver->ikRightHandHintPosition()));
}

TEST_F(IkAnimationTest, HeadAndBodyAreWrittenOnlyWhenSwitchedOn) {
  const glm::vec3 sentinel{5.f, 5.f, 5.f};
  animator->SetBodyPosition(sentinel);
  animator->SetBodyRotation(math::Euler(0.f, 0.f, 45.f));
  animator->SetLookAtPosition(sentinel);
  // With the defaults the body step is switched off by its flag and the head step by a weight of
  // zero, so both calls must leave the values set above alone.
  driver->HeadIk(*animator);
  driver->BodyIk(*animator);
  EXPECT_EQ(animator->bodyPosition(), sentinel);
  EXPECT_LT(math::Angle(animator->bodyRotation(), math::Euler(0.f, 0.f, 45.f)), 0.01f);
  EXPECT_EQ(animator->lookAtPosition(), sentinel);
  EXPECT_EQ(animator->lookAtWeight(), 0.f);
  // The two switches are of different kinds: a flag turns the body on, while any use of the head
  // depends on its weight, which is also the look-at weight the animator receives.
  driver->bodyIkEnabled = true;
  driver->ikHeadWeight = 0.8f;
  driver->HeadIk(*animator);
  driver->BodyIk(*animator);
  EXPECT_TRUE(Near(animator->bodyPosition(), driver->ikBodyPosition()));
  EXPECT_TRUE(Near(animator->lookAtPosition(), driver->ikHeadPosition()));
  EXPECT_FLOAT_EQ(animator->lookAtWeight(), 0.8f);
}

TEST_F(IkAnimationTest, WithDefaultsTheFeetArePinnedBesideTheDriverAndTheRestIsAnimated) {
  test::LogCapture log;
  driverObject->transform()->SetPosition({0.f, 0.1f, 0.1f});  // within reach of the rig's legs
  Frames(1);
  // One frame is enough for the driver to register and for its points to pose the bones in that
  // same frame.
  EXPECT_EQ(ikTarget->ikAnimation(), driver);
  // The left foot's offset (-0.1, 0, 0) added to the driver's (0, 0.1, 0.1) gives the expected
  // point. The tolerance leaves room for the solver.
  EXPECT_TRUE(
      Near(animator->GetBoneTransform(HumanBodyBones::LeftFoot)->position(), {-0.1f, 0.1f, 0.1f}, 1e-3f));
  EXPECT_TRUE(
      Near(animator->GetBoneTransform(HumanBodyBones::RightFoot)->position(), {0.1f, 0.1f, 0.1f}, 1e-3f));
  // Knees hinted forward and up: they bend forward.
  EXPECT_GT(animator->GetBoneTransform(HumanBodyBones::LeftLowerLeg)->position().z, 0.1f);
  // Hands untouched by the driver at weight 0.
  EXPECT_TRUE(
      Near(animator->GetBoneTransform(HumanBodyBones::LeftHand)->position(), {-0.7f, 1.45f, 0.f}, 1e-4f));
  // The all-zero goal rotations of the defaults cannot turn a foot: ignored, with one warning.
  EXPECT_TRUE(log.Contains("goal rotation"));
}

TEST_F(IkAnimationTest, TheLastDriverToRegisterPosesTheCharacter) {
  GameObject* other = GameObject::Create("Other");
  other->SetActive(false);
  auto* second = other->AddComponent<IkAnimation>();
  second->target = ikTarget;
  other->SetActive(true);
  // The first driver still stands at z = 0, so the foot's z tells which of the two drivers posed
  // the rig.
  other->transform()->SetPosition({0.f, 0.1f, 0.25f});
  Frames(1);
  EXPECT_EQ(ikTarget->ikAnimation(), second);  // created later: updates later
  EXPECT_NEAR(animator->GetBoneTransform(HumanBodyBones::LeftFoot)->position().z, 0.25f, 1e-3f);
  // Before any registration a target leaves the pose to the animation.
  GameObject* lone = test::MakeHumanoidRig("Lone");
  lone->AddComponent<Animator>();
  auto* idle = lone->AddComponent<IkAnimationTarget>();
  Frames(1);
  EXPECT_EQ(idle->ikAnimation(), nullptr);
  EXPECT_TRUE(
      Near(idle->animator()->GetBoneTransform(HumanBodyBones::LeftFoot)->position(), {-0.1f, 0.05f, 0.f}));
}

TEST_F(IkAnimationTest, EnablingMapsEveryBoneAndWithoutATargetOnlyLogs) {
  // Checked first with an assertion because the lookup by key below throws when a bone is not in
  // the map.
  ASSERT_EQ(driver->bones.size(), static_cast<std::size_t>(platform::kHumanBoneCount));
  EXPECT_EQ(driver->bones.at(HumanBodyBones::Head).get(), animator->GetBoneTransform(HumanBodyBones::Head));
  // LastBone closes the enumeration and is not a bone, so it must not become a key.
  EXPECT_EQ(driver->bones.count(HumanBodyBones::LastBone), 0u);
  test::LogCapture log;
  // This object is active from the start, so the component is enabled while its target is still
  // null.
  auto* orphan = GameObject::Create("Orphan")->AddComponent<IkAnimation>();
  EXPECT_TRUE(orphan->bones.empty());
  EXPECT_TRUE(log.Contains("no target"));
  Frames(1);  // and its frame updates do nothing
}

TEST_F(IkAnimationTest, GizmoSpheresFollowTheSelectedEntry) {
  // The expected points are computed before the index changes. The vectors are compared in order,
  // so a hand's goal must come before its hint; the indices 4, 5 and 9 must give an empty list,
  // not an error.
  const std::pair<int, std::vector<glm::vec3>> cases[] = {
      {0, {driver->ikHeadPosition()}},
      {1, {driver->ikBodyPosition()}},
      {2, {driver->ikLeftHandGoalPosition(), driver->ikLeftHandHintPosition()}},
      {3, {driver->ikRightHandGoalPosition(), driver->ikRightHandHintPosition()}},
      {4, {}},
      {5, {}},
      {9, {}},
  };
  for (const auto& [index, spheres] : cases) {
    driver->ikIndex = index;
    EXPECT_EQ(driver->GizmoSpheres(), spheres) << index;
  }
}

}  // namespace
