/*
 * Checks the full-body solver on a humanoid rig whose animated stance does not move. The fixture
 * installs the animator and solver systems, creates the targets and records the pose before a test
 * touches any weight. Each test then sets targets, weights and pulls, runs a frame through
 * Snapshot, in which the stance is posed and the solver works on it, and measures the bones
 * against the recorded pose. Since the stance is the same in each frame, a difference comes from
 * the solver and not from the animation. The tests cover reachable and unreachable targets,
 * planted feet, free hands and targets that are not finite.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/animation/HumanoidRigFixture.h"
#include "platform/core/MathUtil.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "support/SceneFixture.h"

namespace {

using platform::AnimationClip;
using platform::Animator;
using platform::FullBodyBipedIK;
using platform::HumanBodyBones;
using platform::Transform;
using platform::VectorCurve;
using B = HumanBodyBones;

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A guard stance held still: arms down with the forearms forward (elbows pointing back), knees a little
// bent forward, feet flat.
std::shared_ptr<AnimationClip> StanceClip() {
  auto clip = std::make_shared<AnimationClip>();
  clip->SetLength(1.f, true);
  // Gives a bone one key at time zero, so its curve is constant and the pose does not depend on
  // the clip's time.
  auto key = [&](B bone, glm::vec3 euler) {
    VectorCurve c;
    c.keys = {{0.f, euler}};
    clip->SetBoneCurve(bone, c);
  };
  key(B::LeftUpperArm, {0.f, 0.f, 70.f});
  key(B::LeftLowerArm, {0.f, 60.f, 0.f});
  key(B::RightUpperArm, {0.f, 0.f, -70.f});
  key(B::RightLowerArm, {0.f, -60.f, 0.f});
  // The thigh, shin and foot turns about X add up to zero (-20 + 40 - 20), which bends the knee
  // and leaves the foot flat.
  for (B thigh : {B::LeftUpperLeg, B::RightUpperLeg}) key(thigh, {-20.f, 0.f, 0.f});
  for (B shin : {B::LeftLowerLeg, B::RightLowerLeg}) key(shin, {40.f, 0.f, 0.f});
  for (B foot : {B::LeftFoot, B::RightFoot}) key(foot, {-20.f, 0.f, 0.f});
  VectorCurve hips;
  hips.keys = {{0.f, {0.f, -0.04f, 0.f}}};
  clip->SetHipsCurve(hips);
  return clip;
}

// World positions and rotations of all human bones. Both lists are in bone index order, so one
// index serves both.
struct PoseSnapshot {
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
};

class FullBodyBipedIKTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    app->AddSystem<platform::AnimatorSystem>();
    app->AddSystem<platform::FullBodyBipedIKSystem>();
    rig = test::MakeHumanoidRig();
    animator = rig->AddComponent<Animator>();
    animator->Play(StanceClip());
    ik = rig->AddComponent<FullBodyBipedIK>();
    // Goes through the addresses of the three fields, so that each gets its own new object.
    for (auto** t : {&handTarget, &footTarget, &bodyTarget})
      *t = platform::GameObject::Create("Target")->transform();
    // The left hand and the left foot are given no target; tests use them as the free hand and the
    // standing foot.
    ik->rightHandEffector().target = handTarget;
    ik->rightFootEffector().target = footTarget;
    ik->bodyEffector().target = bodyTarget;
    // Later expectations are measured from this pose, so it has to be taken before a test raises a
    // weight or moves a target.
    animated = Snapshot();  // the pose before any solve
  }
  Transform* Bone(B b) { return animator->GetBoneTransform(b); }
  // Runs one frame before it reads the bones. Settings made before the call take effect in it, and
  // many tests call it just for that and drop the result.
  PoseSnapshot Snapshot() {
    Frames(1);
    PoseSnapshot s;
    for (int i = 0; i < platform::kHumanBoneCount; ++i) {
      s.positions.push_back(Bone(platform::BoneAt(i))->position());
      s.rotations.push_back(Bone(platform::BoneAt(i))->rotation());
    }
    return s;
  }
  glm::vec3 Animated(B b) const { return animated.positions[static_cast<std::size_t>(platform::Index(b))]; }
  // Shoulder to elbow plus elbow to hand: the greatest distance at which the hand can still touch
  // a target without moving the body.
  float ArmReach() const {
    return glm::length(Animated(B::RightLowerArm) - Animated(B::RightUpperArm)) +
           glm::length(Animated(B::RightHand) - Animated(B::RightLowerArm));
  }
  // Expects both feet at their animated place and angle. It suits only tests that leave the foot
  // effectors' weights alone, since there the solver has to hold the feet while the body moves.
  void ExpectFeetPlanted() {
    for (B foot : {B::LeftFoot, B::RightFoot}) {
      EXPECT_LT(glm::length(Bone(foot)->position() - Animated(foot)), 1e-3f) << platform::HumanBoneName(foot);
      EXPECT_LT(platform::math::Angle(Bone(foot)->rotation(),
                                      animated.rotations[static_cast<std::size_t>(platform::Index(foot))]),
                0.1f);
    }
  }

  platform::GameObject* rig = nullptr;
  Animator* animator = nullptr;
  FullBodyBipedIK* ik = nullptr;
  Transform* handTarget = nullptr;
  Transform* footTarget = nullptr;
  Transform* bodyTarget = nullptr;
  PoseSnapshot animated;
};

TEST_F(FullBodyBipedIKTest, EveryWeightAtZeroLeavesThePoseExactlyAsAnimated) {
  handTarget->SetPosition({3.f, 3.f, 3.f});
  footTarget->SetPosition({0.f, 2.f, 2.f});
  bodyTarget->SetPosition({0.f, -1.f, 0.f});
  // Pull and the relative-position weight are set to full, to show that neither does anything
  // while no effector moves the hand or the body.
  ik->rightArmChain().pull = 1.f;
  ik->rightHandEffector().maintainRelativePositionWeight = 1.f;
  const PoseSnapshot after = Snapshot();
  // Exact equality on purpose: a solve that writes back nearly the same numbers would fail here.
  EXPECT_EQ(after.positions, animated.positions);
  EXPECT_EQ(after.rotations, animated.rotations);
}

TEST_F(FullBodyBipedIKTest, AHandAtFullWeightReachesAReachableTargetBendingInTheAnimatedPlane) {
  const glm::vec3 shoulder = Animated(B::RightUpperArm);
  // The normal of the plane through the shoulder, elbow and hand as animated. The elbow has to
  // stay in this plane, so its offset along n should remain zero.
  const glm::vec3 n =
      glm::normalize(glm::cross(Animated(B::RightLowerArm) - shoulder, Animated(B::RightHand) - shoulder));
  // Targets in the animated arm plane, near and far, in front and to the side.
  const glm::vec3 inPlane = glm::normalize(Animated(B::RightHand) - shoulder);
  // With inPlane this makes a right-angled pair of unit vectors in the arm's plane, so an angle
  // and a distance can place a target anywhere in it.
  const glm::vec3 across = glm::normalize(glm::cross(n, inPlane));
  for (float angle : {-60.f, -20.f, 0.f, 25.f, 70.f}) {
    // Shares of the full reach, all below 1, so each target can be touched by bending the elbow
    // alone.
    for (float share : {0.5f, 0.8f, 0.97f}) {
      const float a = glm::radians(angle);
      const glm::vec3 target =
          shoulder + (std::cos(a) * inPlane + std::sin(a) * across) * (share * ArmReach());
      handTarget->SetPosition(target);
      ik->rightHandEffector().positionWeight = 1.f;
      Snapshot();
      EXPECT_LT(glm::length(Bone(B::RightHand)->position() - target), 1e-3f) << angle << " " << share;
      EXPECT_NEAR(glm::dot(Bone(B::RightLowerArm)->position() - shoulder, n), 0.f, 1e-3f)
          << angle << " " << share;
      ExpectFeetPlanted();
      // Exactly equal: a target within reach must not drag the body at all.
      EXPECT_EQ(Bone(B::Hips)->position(), Animated(B::Hips));
    }
  }
}

TEST_F(FullBodyBipedIKTest, AnUnreachableTargetStraightensTheArmAndPullsTheBodyByThePull) {
  const glm::vec3 shoulder = Animated(B::RightUpperArm);
  const glm::vec3 dir = glm::normalize(glm::vec3(0.3f, 0.1f, 1.f));
  const float excess = 0.16f;
  // Lies 0.16 past the straight arm. The pull is the share of that excess the body takes up: at
  // 0.5 the hips move 0.08 and the hand ends 0.08 short, at 1 it arrives.
  const glm::vec3 target = shoulder + dir * (ArmReach() + excess);
  handTarget->SetPosition(target);
  ik->rightHandEffector().positionWeight = 1.f;
  for (float pull : {0.f, 0.5f, 1.f}) {
    ik->rightArmChain().pull = pull;
    Snapshot();
    const glm::vec3 moved = Bone(B::Hips)->position() - Animated(B::Hips);
    EXPECT_LT(glm::length(moved - dir * (excess * pull)), 2e-3f) << pull;
    // Straight, from the moved shoulder towards the target.
    const glm::vec3 s = Bone(B::RightUpperArm)->position();
    const glm::vec3 toTarget = glm::normalize(target - s);
    // A cosine above 0.9999 means less than about 0.8 degrees off the line. Elbow and hand are
    // checked separately, since a bent arm could still have its hand on the line.
    EXPECT_GT(glm::dot(glm::normalize(Bone(B::RightLowerArm)->position() - s), toTarget), 0.9999f) << pull;
    EXPECT_GT(glm::dot(glm::normalize(Bone(B::RightHand)->position() - s), toTarget), 0.9999f) << pull;
    EXPECT_NEAR(glm::length(Bone(B::RightHand)->position() - target), excess * (1.f - pull), 2e-3f) << pull;
    // The hips have moved by up to 0.16 here, so the legs must have been solved again to keep the
    // feet in place.
    ExpectFeetPlanted();
  }
}

TEST_F(FullBodyBipedIKTest, PlantedFeetBendTheKneesAndHoldTheBodyWithinTheirReach) {
  ik->bodyEffector().positionWeight = 1.f;
  // Lowers the hips by 0.15 with the feet held, which leaves the knees nowhere to go but further
  // into their bend.
  bodyTarget->SetPosition(Animated(B::Hips) + glm::vec3(0.f, -0.15f, 0.f));
  Snapshot();
  EXPECT_LT(glm::length(Bone(B::Hips)->position() - bodyTarget->position()), 1e-4f);
  ExpectFeetPlanted();
  for (B knee : {B::LeftLowerLeg, B::RightLowerLeg})
    EXPECT_GT(Bone(knee)->position().z, Animated(knee).z + 0.02f) << "knees bend forward, never back";
  // Up and out of reach: the body stops where the legs are straight.
  bodyTarget->SetPosition(Animated(B::Hips) + glm::vec3(0.f, 0.5f, 0.f));
  Snapshot();
  ExpectFeetPlanted();
  // The length of a straight leg, thigh and shin together.
  const float legReach = 0.9f;
  for (B thigh : {B::LeftUpperLeg, B::RightUpperLeg}) {
    const B foot = thigh == B::LeftUpperLeg ? B::LeftFoot : B::RightFoot;
    const float d = glm::length(Bone(foot)->position() - Bone(thigh)->position());
    EXPECT_LE(d, legReach + 1e-4f);
    // With the upper limit above, this puts the hip-to-foot distance between 0.882 and 0.9: the
    // leg is almost straight but not stretched.
    EXPECT_GT(d, 0.98f * legReach);
  }
}

TEST_F(FullBodyBipedIKTest, ADraggedFootKicksWhileTheOtherStaysPlanted) {
  const glm::vec3 thigh = Animated(B::RightUpperLeg);
  ik->rightFootEffector().positionWeight = 1.f;
  // In front at knee height: a reachable kick.
  footTarget->SetPosition(thigh + glm::vec3(0.f, -0.25f, 0.7f));
  Snapshot();
  // The target is about 0.74 from the hip (0.25 down and 0.7 forward), inside the leg's 0.9, so
  // the foot should arrive.
  EXPECT_LT(glm::length(Bone(B::RightFoot)->position() - footTarget->position()), 1e-3f);
  EXPECT_LT(glm::length(Bone(B::LeftFoot)->position() - Animated(B::LeftFoot)), 1e-3f);
  // The knee stays in the leg's animated plane (the sagittal plane through the hip) and above the line.
  EXPECT_NEAR(Bone(B::RightLowerLeg)->position().x, thigh.x, 1e-3f);
  const glm::vec3 line = glm::normalize(footTarget->position() - thigh);
  const glm::vec3 knee = Bone(B::RightLowerLeg)->position() - thigh;
  // Takes away the part of the knee's offset that runs along the line from hip to target. What is
  // left points to the side the knee bends to, and its upward share must be positive.
  EXPECT_GT(glm::dot(knee - line * glm::dot(knee, line), glm::vec3(0.f, 1.f, 0.f)), 0.f);
  // Far out: the leg straightens towards it and the body leans in, the standing leg holding it.
  footTarget->SetPosition(thigh + glm::vec3(0.f, 0.3f, 2.f));
  Snapshot();
  // Read after the solve, because the body has leaned and the hip is no longer where it was
  // animated. The target is about 2 away, more than twice the leg's reach.
  const glm::vec3 hip = Bone(B::RightUpperLeg)->position();
  const glm::vec3 toTarget = glm::normalize(footTarget->position() - hip);
  EXPECT_GT(glm::dot(glm::normalize(Bone(B::RightFoot)->position() - hip), toTarget), 0.9999f);
  EXPECT_GT(Bone(B::Hips)->position().z, Animated(B::Hips).z);
  EXPECT_LT(glm::length(Bone(B::LeftFoot)->position() - Animated(B::LeftFoot)), 1e-3f);
  // The body may lean only as far as the standing leg allows without stretching.
  EXPECT_LE(glm::length(Bone(B::LeftFoot)->position() - Bone(B::LeftUpperLeg)->position()), 0.9f + 1e-4f);
}

TEST_F(FullBodyBipedIKTest, MaintainRelativePositionCarriesAFreeHandWithTheBody) {
  ik->bodyEffector().positionWeight = 1.f;
  const glm::vec3 shift{0.f, -0.1f, 0.08f};
  bodyTarget->SetPosition(Animated(B::Hips) + shift);
  // At 0 the hand stays at its animated place in the world while the body moves away. At 1 it
  // takes the body's whole shift, here 0.1 down and 0.08 forward.
  for (float keep : {0.f, 1.f}) {
    ik->leftHandEffector().maintainRelativePositionWeight = keep;
    Snapshot();
    EXPECT_LT(glm::length(Bone(B::LeftHand)->position() - (Animated(B::LeftHand) + keep * shift)), 1e-3f)
        << keep;
  }
}

TEST_F(FullBodyBipedIKTest, RotationWeightTurnsTheHand) {
  // The target sits where the hand already is and only the rotation weight is raised, so the hand
  // has to turn without leaving its place.
  handTarget->SetPosition(Animated(B::RightHand));
  handTarget->SetRotation(platform::math::Euler(0.f, 0.f, 90.f));
  ik->rightHandEffector().rotationWeight = 1.f;
  Snapshot();
  EXPECT_LT(platform::math::Angle(Bone(B::RightHand)->rotation(), handTarget->rotation()), 0.05f);
  EXPECT_LT(glm::length(Bone(B::RightHand)->position() - Animated(B::RightHand)), 1e-4f);
}

TEST_F(FullBodyBipedIKTest, NoTargetGivesANaNOrAFlippedElbow) {
  test::LogCapture log;
  const glm::vec3 shoulder = Animated(B::RightUpperArm);
  const glm::vec3 elbow0 = Animated(B::RightLowerArm);
  const glm::vec3 hand0 = Animated(B::RightHand);
  const glm::vec3 line = glm::normalize(hand0 - shoulder);
  // The elbow's offset with its part along the shoulder-hand line removed: the direction in which
  // the animated arm bends. It is what tells a flipped elbow at the end of the test.
  const glm::vec3 elbowSide = glm::normalize((elbow0 - shoulder) - line * glm::dot(elbow0 - shoulder, line));
  // Places where the maths has no clear answer: no distance to the target and so no direction, a
  // target in line with the arm and so no bend plane of its own, lengths whose squares overflow a
  // float, and values that are not finite.
  const glm::vec3 targets[] = {
      shoulder,
      shoulder + glm::vec3(1e-6f, 0.f, 0.f),
      shoulder + line * 0.3f,  // on the line of the arm, reachable
      shoulder + line * 3.f,   // on it, far out
      shoulder - line * 0.4f,  // behind the shoulder
      elbow0,                  // where the elbow is
      {1e30f, -1e30f, 1e30f},
      {NAN, 0.f, 0.f},
      {0.f, INFINITY, 0.f},
  };
  ik->rightHandEffector().positionWeight = 1.f;
  ik->rightArmChain().pull = 0.5f;
  for (const glm::vec3& t : targets) {
    handTarget->SetPosition(t);
    Snapshot();
    for (int i = 0; i < platform::kHumanBoneCount; ++i)
      ASSERT_TRUE(Finite(Bone(platform::BoneAt(i))->position())) << t.x << " " << t.y << " " << t.z;
    // 0.28 is the rig's upper arm length. A bone has to keep its length even when the target makes
    // no sense.
    EXPECT_NEAR(glm::length(Bone(B::RightLowerArm)->position() - Bone(B::RightUpperArm)->position()), 0.28f,
                1e-4f);
  }
  // On the line of the arm the elbow stays on its animated side.
  handTarget->SetPosition(shoulder + line * 0.3f);
  Snapshot();
  const glm::vec3 e = Bone(B::RightLowerArm)->position() - shoulder;
  // Also shows that the targets before it left nothing behind: after NaN and infinity the solver
  // gives a normal bend again.
  EXPECT_GT(glm::dot(e - line * glm::dot(e, line), elbowSide), 0.f);
  EXPECT_TRUE(log.Contains("non-finite target position"));
}

TEST_F(FullBodyBipedIKTest, SolvesOnlyOnAFreshPose) {
  // With the animator off nothing re-poses the character; solving its own output again would creep.
  const glm::vec3 shoulder = Animated(B::RightUpperArm);
  // The target is 0.2 out of reach and the pull is a half, so one solve moves the hips by about
  // 0.1. A second solve on that result would find 0.1 left and move them a further 0.05.
  handTarget->SetPosition(shoulder + glm::vec3(0.f, 0.f, ArmReach() + 0.2f));
  ik->rightHandEffector().positionWeight = 1.f;
  ik->rightArmChain().pull = 0.5f;
  Snapshot();
  const glm::vec3 hips = Bone(B::Hips)->position();
  animator->SetEnabled(false);
  Frames(5);
  // Exactly equal after five frames, so not even rounding may build up while no fresh pose
  // arrives.
  EXPECT_EQ(Bone(B::Hips)->position(), hips);
}

}  // namespace
