/*
 * Runs an Animator on a small humanoid rig and checks the resulting bone transforms after whole
 * frames or a direct Evaluate. The fixture puts the Animator and an IkReceiver on the same object;
 * the pose is written first, then the receiver's callback may set goals, and LateUpdate follows.
 * Expected angles come from SpineClip's straight line and a frame of 0.125 s. Time scale and the
 * visibility test are shared beyond a single animator, so tests that change them put them back.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/animation/HumanoidRigFixture.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "support/SceneFixture.h"

namespace {

using platform::AnimationClip;
using platform::Animator;
using platform::AvatarIKGoal;
using platform::AvatarIKHint;
using platform::HumanBodyBones;
using platform::VectorCurve;
namespace math = platform::math;

// Calls back from the animator's IK pass and notes in which frame phase it ran.
class IkReceiver : public platform::Component {
 public:
  // Set by a test to place its goals; when left empty the pass is only recorded.
  std::function<void(Animator&)> onIk;
  std::vector<int> layers;
  // Stays at -1 until the first IK pass, then holds how many LateUpdates had run by that moment.
  // Later passes leave it alone.
  int lateUpdatesBeforeIk = -1;
  int lateUpdates = 0;
  void OnAnimatorIK(int layer) override {
    layers.push_back(layer);
    if (lateUpdatesBeforeIk < 0) lateUpdatesBeforeIk = lateUpdates;
    // The Animator is looked up on the receiver's own object, so both components must sit on the
    // same one.
    if (onIk) onIk(*GetComponent<Animator>());
  }
  void LateUpdate() override { ++lateUpdates; }
};

// The spine angle at time t is degreesAtEnd * t / length, which makes expectations easy to work
// out: 40 degrees over 10 s gives 20 at time 5.
std::shared_ptr<AnimationClip> SpineClip(float degreesAtEnd, float length = 1.f, bool loop = false) {
  auto clip = std::make_shared<AnimationClip>();
  clip->SetLength(length, loop);
  VectorCurve c;
  c.interpolation = platform::Interpolation::Linear;
  c.keys = {{0.f, {0.f, 0.f, 0.f}}, {length, {degreesAtEnd, 0.f, 0.f}}};
  clip->SetBoneCurve(HumanBodyBones::Spine, c);
  return clip;
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class AnimatorTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    app->AddSystem<platform::AnimatorSystem>();
    rig = test::MakeHumanoidRig();
    animator = rig->AddComponent<Animator>();
    receiver = rig->AddComponent<IkReceiver>();
  }
  // Reads the local rotation, so turning the hips or the whole rig does not change the result. It
  // holds only for turns about X.
  float SpineAngle() {
    const glm::quat q = animator->GetBoneTransform(HumanBodyBones::Spine)->localRotation();
    return glm::degrees(2.f * std::atan2(q.x, q.w));
  }
  platform::Transform* Bone(HumanBodyBones b) { return animator->GetBoneTransform(b); }

  platform::GameObject* rig = nullptr;
  Animator* animator = nullptr;
  IkReceiver* receiver = nullptr;
};

TEST_F(AnimatorTest, MapsTheStandardBonesByName) {
  EXPECT_TRUE(animator->isHuman());
  for (int i = 0; i < platform::kHumanBoneCount; ++i) {
    const auto bone = platform::BoneAt(i);
    // ASSERT stops the test on a missing bone, because the next line dereferences the transform.
    ASSERT_NE(animator->GetBoneTransform(bone), nullptr) << platform::HumanBoneName(bone);
    EXPECT_EQ(animator->GetBoneTransform(bone)->gameObject()->name(), platform::HumanBoneName(bone));
  }
  // LastBone marks the end of the range and is no bone, so it must have neither a transform nor a
  // name that can be looked up.
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LastBone), nullptr);
  EXPECT_EQ(platform::HumanBoneFromName("LastBone"), std::nullopt);
}

TEST_F(AnimatorTest, PlaysItsClipOnGameTimeAtItsSpeed) {
  animator->Play(SpineClip(40.f, 1.f, true));
  animator->SetSpeed(2.f);
  Frames(1);  // 0.125 s x 2
  EXPECT_NEAR(SpineAngle(), 10.f, 1e-3f);
  // At half time scale the frame adds 0.125 * 0.5 * 2 = 0.125 s of clip, taking it from 0.25 to
  // 0.375 s and the angle to 15.
  platform::Time::SetTimeScale(0.5f);
  Frames(1);
  EXPECT_NEAR(SpineAngle(), 15.f, 1e-3f);
  platform::Time::SetTimeScale(1.f);
  // Three frames add 0.75 s to the 0.375 s already played.
  Frames(3);  // 1.125 s of clip: wrapped to 0.125
  EXPECT_NEAR(SpineAngle(), 5.f, 1e-3f);
  // Bones the clip does not animate stay at rest.
  EXPECT_EQ(Bone(HumanBodyBones::Head)->localRotation(), glm::quat(1.f, 0.f, 0.f, 0.f));
}

TEST_F(AnimatorTest, TrackInputsBlendByWeightAndLeaveTheRestToTheOwnClip) {
  // The own clip rests at 0 degrees, so whatever share the inputs leave over pulls the result
  // towards 0.
  animator->Play(SpineClip(0.f));
  auto forty = SpineClip(40.f);
  auto eighty = SpineClip(80.f);
  struct Case {
    std::vector<platform::AnimatorClipInput> inputs;
    float expected;
  };
  // An input is clip, time and weight. Two halves of 40 and 80 give 60; weights of 1 and 1 are
  // scaled to a half each and give 60 again. The 80 degree clip read at time 0.5 gives 40, and an
  // input without a clip counts as none.
  const Case cases[] = {
      {{{forty, 1.0, 1.f}}, 40.f},
      {{{forty, 1.0, 0.5f}, {eighty, 1.0, 0.5f}}, 60.f},
      {{{eighty, 1.0, 0.25f}}, 20.f},                   // three quarters stay with the own clip (0)
      {{{forty, 1.0, 1.f}, {eighty, 1.0, 1.f}}, 60.f},  // more than 1 in all: normalised
      {{{eighty, 0.5, 1.f}}, 40.f},
      {{{nullptr, 1.0, 1.f}}, 0.f},
      {{}, 0.f},
  };
  for (const Case& c : cases) {
    animator->SetTrackInputs(c.inputs);
    // A step of zero applies the pose at once without moving time on, so the cases do not affect
    // each other.
    animator->Evaluate(0.f);
    EXPECT_NEAR(SpineAngle(), c.expected, 1e-2f) << c.inputs.size();
  }
  // They keep driving until cleared.
  animator->SetTrackInputs({{forty, 1.0, 1.f}});
  // The input time is fixed by the caller, so the angle holds at 40 however many frames pass.
  Frames(2);
  EXPECT_NEAR(SpineAngle(), 40.f, 1e-2f);
  animator->ClearTrackInputs();
  Frames(1);
  EXPECT_NEAR(SpineAngle(), 0.f, 1e-2f);
}

TEST_F(AnimatorTest, CrossFadeBlendsTwoClipsOverItsDuration) {
  animator->Play(SpineClip(0.f));
  // The incoming clip turns 4 degrees per second and keeps running during the fade: 5.25 s gives
  // 21 degrees at half weight, and 5.5 s gives 22 once the fade has ended.
  animator->CrossFade(SpineClip(40.f, 10.f), 0.5f, 5.0);  // 20 degrees at its time 5
  Frames(2);                                              // a quarter second: halfway from 0 to about 20.5
  EXPECT_NEAR(SpineAngle(), 0.5f * 21.f, 0.1f);
  EXPECT_TRUE(animator->isCrossFading());
  Frames(2);
  EXPECT_FALSE(animator->isCrossFading());
  EXPECT_NEAR(SpineAngle(), 22.f, 0.1f);
}

TEST_F(AnimatorTest, HipsOffsetsScaleWithTheCharacterAndRootMotionMovesFromItsPlace) {
  // Place, facing and scale are all unlike the defaults, so an offset applied in the wrong space
  // or scaled wrongly ends up somewhere else.
  rig->transform()->SetPosition({3.f, 0.f, 0.f});
  rig->transform()->SetRotation(math::Euler(0.f, 90.f, 0.f));  // facing +X
  rig->transform()->SetLocalScale(glm::vec3(2.f));
  auto clip = std::make_shared<AnimationClip>();
  clip->SetLength(1.f, false);
  VectorCurve hips;
  // One key is enough, since the clip is only read at time 0 in this test.
  hips.keys = {{0.f, {0.f, -0.1f, 0.f}}};
  VectorCurve root;
  root.keys = {{0.f, {0.f, 0.f, 1.f}}};
  clip->SetHipsCurve(hips);
  clip->SetRootCurve(root);
  animator->Play(clip);
  animator->Evaluate(0.f);
  // Root: one unit along the character's own forward (in its parent's space), times its hips height (1).
  EXPECT_NEAR(glm::length(rig->transform()->position() - glm::vec3(4.f, 0.f, 0.f)), 0.f, 1e-4f);
  // Hips: 0.1 below rest in the character's space, which is scaled by 2.
  EXPECT_NEAR(Bone(HumanBodyBones::Hips)->position().y, 2.f * 0.9f, 1e-4f);
  // The rig is put back at x = 3 first; with root motion off, evaluating the same clip must leave
  // it there.
  animator->SetApplyRootMotion(false);
  rig->transform()->SetPosition({3.f, 0.f, 0.f});
  animator->Evaluate(0.f);
  EXPECT_NEAR(rig->transform()->position().x, 3.f, 1e-5f);
}

TEST_F(AnimatorTest, IkPassRunsAfterThePoseAndBeforeLateUpdateWithLayerZero) {
  animator->Play(SpineClip(30.f));
  float spineDuringIk = 0.f;
  // The angle is read inside the callback, which proves that the animated pose is already on the
  // bones when goals are set. The second pass overwrites the first, leaving 30 * 0.25 = 7.5.
  receiver->onIk = [&](Animator&) { spineDuringIk = SpineAngle(); };
  Frames(2);
  EXPECT_EQ(receiver->layers, (std::vector<int>{0, 0}));
  // Zero means the first pass ran before any LateUpdate, including the one of its own frame.
  EXPECT_EQ(receiver->lateUpdatesBeforeIk, 0);
  EXPECT_NEAR(spineDuringIk, 7.5f, 1e-3f);
  animator->SetIkPass(false);
  Frames(1);
  EXPECT_EQ(receiver->layers.size(), 2u);
  // The pass is switched on again while the component is disabled, so the unchanged count can only
  // come from the disabling.
  animator->SetEnabled(false);
  animator->SetIkPass(true);
  Frames(1);
  EXPECT_EQ(receiver->layers.size(), 2u);
}

TEST_F(AnimatorTest, HandAndFootGoalsAreReachedAndWeightsLastOnePass) {
  // Both targets are within reach. The hand target is about 0.49 from the upper arm, whose limb is
  // 0.53 long, and the foot target about 0.74 from the hip joint, whose leg is 0.9 long.
  const glm::vec3 hand{-0.4f, 1.2f, 0.35f};
  const glm::vec3 foot{0.15f, 0.3f, 0.35f};
  bool set = true;
  receiver->onIk = [&](Animator& a) {
    // The flag is captured by reference, so clearing it later silences the callback without
    // replacing it.
    if (!set) return;
    a.SetIKPosition(AvatarIKGoal::LeftHand, hand);
    a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.f);
    a.SetIKPosition(AvatarIKGoal::RightFoot, foot);
    a.SetIKPositionWeight(AvatarIKGoal::RightFoot, 1.f);
    a.SetIKRotation(AvatarIKGoal::RightFoot, math::Euler(-30.f, 0.f, 0.f));
    a.SetIKRotationWeight(AvatarIKGoal::RightFoot, 1.f);
  };
  Frames(1);
  EXPECT_LT(glm::length(Bone(HumanBodyBones::LeftHand)->position() - hand), 1e-3f);
  EXPECT_LT(glm::length(Bone(HumanBodyBones::RightFoot)->position() - foot), 1e-3f);
  EXPECT_LT(math::Angle(Bone(HumanBodyBones::RightFoot)->rotation(), math::Euler(-30.f, 0.f, 0.f)), 0.05f);
  // The knee of a straight leg bends forward, as a knee does.
  EXPECT_GT(Bone(HumanBodyBones::RightLowerLeg)->position().z, 0.1f);
  // Next pass nobody sets them: the pose is the animation again.
  set = false;
  Frames(1);
  // These are the rest positions of the rig: 0.05 + 0.12 + 0.28 + 0.25 = 0.70 out to the left, and
  // 1 - 0.05 - 0.45 - 0.45 = 0.05 above the ground.
  EXPECT_NEAR(Bone(HumanBodyBones::LeftHand)->position().x, -0.70f, 1e-4f);
  EXPECT_NEAR(Bone(HumanBodyBones::RightFoot)->position().y, 0.05f, 1e-4f);
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.f);
}

TEST_F(AnimatorTest, HintsPutTheElbowOnTheirSide) {
  for (float side : {1.f, -1.f}) {
    // The callback refers to this round's side, so it is set again in each round before the frame
    // runs.
    receiver->onIk = [&](Animator& a) {
      a.SetIKPosition(AvatarIKGoal::RightHand, {0.3f, 1.3f, 0.3f});
      a.SetIKPositionWeight(AvatarIKGoal::RightHand, 1.f);
      a.SetIKHintPosition(AvatarIKHint::RightElbow, {0.5f, 1.3f + side, 0.f});
      a.SetIKHintPositionWeight(AvatarIKHint::RightElbow, 1.f);
    };
    Frames(1);
    // Multiplying by side lets one comparison cover both rounds: the elbow must be above 1.4 with
    // the hint overhead and below 1.2 with the hint underneath.
    EXPECT_GT((Bone(HumanBodyBones::RightLowerArm)->position().y - 1.3f) * side, 0.1f) << side;
  }
}

TEST_F(AnimatorTest, BodyPlacementAndLookAt) {
  const glm::vec3 look{2.f, 1.9f, 0.f};  // to the right of the head
  receiver->onIk = [&](Animator& a) {
    // No clip is playing, so the body starts from the rest hips at (0, 1, 0) and must end at (0,
    // 0.9, 0.05).
    a.SetBodyPosition(a.bodyPosition() + glm::vec3(0.f, -0.1f, 0.05f));
    a.SetBodyRotation(math::Euler(0.f, 20.f, 0.f));
    a.SetLookAtPosition(look);
    a.SetLookAtWeight(1.f, 0.f, 1.f, 0.f);
  };
  Frames(1);
  EXPECT_LT(glm::length(Bone(HumanBodyBones::Hips)->position() - glm::vec3(0.f, 0.9f, 0.05f)), 1e-4f);
  EXPECT_LT(math::Angle(Bone(HumanBodyBones::Hips)->rotation(), math::Euler(0.f, 20.f, 0.f)), 0.05f);
  platform::Transform* head = Bone(HumanBodyBones::Head);
  // A dot product above 0.9999 means the head faces the point to within about 0.8 degrees, in
  // spite of the 20 degree body turn.
  EXPECT_GT(glm::dot(head->forward(), glm::normalize(look - head->position())), 0.9999f);
  // Clamped at 0.5: at most 90 degrees from the animated gaze, even for a point behind.
  receiver->onIk = [&](Animator& a) {
    a.SetLookAtPosition({0.f, 1.4f, -5.f});
    a.SetLookAtWeight(1.f);
  };
  Frames(1);
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns NaN,
  // so it is clamped first.
  EXPECT_NEAR(glm::degrees(std::acos(glm::clamp(glm::dot(head->forward(), glm::vec3(0, 0, 1)), -1.f, 1.f))),
              90.f, 0.5f);
}

TEST_F(AnimatorTest, BrokenIkInputIsIgnoredWithAWarningAndNeverGivesNaN) {
  test::LogCapture log;
  receiver->onIk = [](Animator& a) {
    a.SetIKPosition(AvatarIKGoal::LeftHand, {NAN, 0.f, 0.f});
    a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.f);
    // This position is good and reachable while the rotation for the same foot is not. The foot
    // must still arrive, so one bad part may not discard the whole goal.
    a.SetIKPosition(AvatarIKGoal::LeftFoot, {-0.1f, 0.1f, 0.05f});
    a.SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1.f);
    a.SetIKRotation(AvatarIKGoal::LeftFoot, glm::quat(0.f, 0.f, 0.f, 0.f));  // all-zero: unusable
    a.SetIKRotationWeight(AvatarIKGoal::LeftFoot, 1.f);
    a.SetIKHintPosition(AvatarIKHint::LeftKnee, {INFINITY, 0.f, 0.f});
    a.SetIKHintPositionWeight(AvatarIKHint::LeftKnee, 1.f);
    a.SetLookAtPosition({0.f, NAN, 1.f});
    a.SetLookAtWeight(NAN);
    a.SetBodyRotation(glm::quat(0.f, 0.f, 0.f, 0.f));
  };
  // Three frames repeat the same bad input, which would show up as extra warnings if they were not
  // limited to one for each kind.
  Frames(3);
  for (int i = 0; i < platform::kHumanBoneCount; ++i) {
    EXPECT_TRUE(Finite(Bone(platform::BoneAt(i))->position())) << i;
  }
  EXPECT_NEAR(Bone(HumanBodyBones::LeftHand)->position().x, -0.70f, 1e-4f);
  EXPECT_LT(glm::length(Bone(HumanBodyBones::LeftFoot)->position() - glm::vec3(-0.1f, 0.1f, 0.05f)), 1e-3f);
  EXPECT_TRUE(log.Contains("non-finite IK goal"));
  EXPECT_TRUE(log.Contains("goal rotation"));
  int warnings = 0;
  // The comparison adds 1 for a warning line and 0 for any other.
  for (const auto& l : log.lines) warnings += l.type == platform::LogType::Warning;
  EXPECT_EQ(warnings, 2);  // once each, not every frame
}

TEST_F(AnimatorTest, CullCompletelyStopsAnOffScreenAnimator) {
  animator->Play(SpineClip(40.f));
  animator->SetCullingMode(platform::AnimatorCullingMode::CullCompletely);
  bool visible = false;
  // The test is static, so it applies beyond this animator and would outlive the local flag it
  // captures. It must be cleared before the function returns.
  Animator::SetVisibilityTest([&](const Animator&) { return visible; });
  Frames(2);
  // Clip time itself stands still while culled, so the first visible frame starts from 0 and
  // reaches 40 * 0.125 = 5 degrees.
  EXPECT_EQ(animator->time(), 0.0);
  EXPECT_TRUE(receiver->layers.empty());
  visible = true;
  Frames(1);
  EXPECT_NEAR(SpineAngle(), 5.f, 1e-3f);
  // With AlwaysAnimate the visibility test no longer matters, and the clip goes on to 10 degrees
  // although the flag is false.
  animator->SetCullingMode(platform::AnimatorCullingMode::AlwaysAnimate);
  visible = false;
  Frames(1);
  EXPECT_NEAR(SpineAngle(), 10.f, 1e-3f);
  Animator::SetVisibilityTest(nullptr);
}

TEST_F(AnimatorTest, AnAnimatorWithoutSkeletonDoesNothing) {
  test::LogCapture log;
  // The object has no child bones, so playing a clip and running a frame must get by without a
  // single transform to write to.
  auto* lone = platform::GameObject::Create("Lone")->AddComponent<Animator>();
  lone->Play(SpineClip(10.f));
  Frames(1);
  EXPECT_EQ(lone->GetBoneTransform(HumanBodyBones::Hips), nullptr);
  EXPECT_FALSE(lone->isHuman());
}

}  // namespace
