/*
 * Checks the two-bone solver on a bare chain of three transforms, without an Animator or clip. The
 * fixture poses a slightly bent arm, a test fills a TwoBoneIkGoal, and SolveTwoBoneIk turns the
 * bones in place. The upper bone sits at the origin, so positions double as offsets from the root
 * of the limb. Since a solve changes the pose, loops over several targets call ResetPose before
 * each one.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/animation/TwoBoneIk.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "support/SceneFixture.h"

namespace {

using platform::GameObject;
using platform::Transform;
using platform::TwoBoneIkGoal;

// False for NaN as well as for either infinity, in any component.
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An arm along +X from the origin, bent a little at the elbow towards -Z (backwards), lengths 0.3 and 0.25.
class TwoBoneIkTest : public test::SceneTest {
 protected:
  // The offsets lie along local X, so the bone lengths are 0.3 and 0.25 however the bones are
  // turned.
  void SetUp() override {
    SceneTest::SetUp();
    upper = GameObject::Create("Upper")->transform();
    lower = GameObject::Create("Lower", upper)->transform();
    end = GameObject::Create("End", lower)->transform();
    lower->SetLocalPosition({0.3f, 0.f, 0.f});
    end->SetLocalPosition({0.25f, 0.f, 0.f});
    ResetPose();
  }
  // Both turns are about Y, which keeps the limb in the XZ plane. The bend matters: a straight arm
  // would define no plane and no side for the elbow.
  void ResetPose() {
    upper->SetLocalRotation(platform::math::Euler(0.f, 10.f, 0.f));
    lower->SetLocalRotation(platform::math::Euler(0.f, -30.f, 0.f));
    end->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  }
  // Normal of the plane through the root, the elbow and the hand.
  glm::vec3 PlaneNormal() const {
    // Needs a bent limb. With the three joints on one line the cross product is zero and cannot be
    // normalised.
    return glm::normalize(
        glm::cross(lower->position() - upper->position(), end->position() - upper->position()));
  }
  // The solver may only turn bones, so a changed distance between joints means one was moved or
  // stretched.
  void ExpectLengthsKept() const {
    EXPECT_NEAR(glm::length(lower->position() - upper->position()), 0.3f, 1e-4f);
    EXPECT_NEAR(glm::length(end->position() - lower->position()), 0.25f, 1e-4f);
  }
  Transform* upper = nullptr;
  Transform* lower = nullptr;
  Transform* end = nullptr;
};

TEST_F(TwoBoneIkTest, ReachableTargetsInThePlaneAreReachedWithTheElbowStayingInIt) {
  // Taken before the first solve, so the elbow is held to the animated plane and not to one a
  // solve produced.
  const glm::vec3 n = PlaneNormal();
  const glm::vec3 inPlane[] = {{0.4f, 0.f, 0.1f}, {0.2f, 0.f, -0.2f}, {0.1f, 0.f, 0.35f}, {-0.3f, 0.f, 0.2f}};
  for (const glm::vec3& dir : inPlane) {
    // Only the direction of the listed vectors counts. At 0.42 the target lies between the
    // shortest reach, 0.3 - 0.25 = 0.05, and the longest, 0.55.
    const glm::vec3 target = glm::normalize(dir) * 0.42f;
    ResetPose();
    TwoBoneIkGoal goal;
    goal.position = target;
    goal.positionWeight = 1.f;
    ASSERT_TRUE(platform::SolveTwoBoneIk(*upper, *lower, *end, goal));
    EXPECT_LT(glm::length(end->position() - target), 1e-3f) << dir.x << "," << dir.z;
    EXPECT_NEAR(glm::dot(lower->position(), n), 0.f, 1e-3f) << "elbow left the animated plane";
    ExpectLengthsKept();
  }
}

TEST_F(TwoBoneIkTest, UnreachableTargetStraightensTheLimbTowardsIt) {
  // About 0.84 away, beyond the full length of 0.55.
  const glm::vec3 target{0.5f, 0.6f, 0.3f};
  TwoBoneIkGoal goal;
  goal.position = target;
  goal.positionWeight = 1.f;
  platform::SolveTwoBoneIk(*upper, *lower, *end, goal);
  EXPECT_NEAR(glm::length(end->position()), 0.55f, 1e-4f);
  EXPECT_GT(glm::dot(glm::normalize(end->position()), glm::normalize(target)), 0.99999f);
  // The elbow has to lie on the same line as the end, which shows the limb is straight and not
  // merely pointing the right way.
  EXPECT_GT(glm::dot(glm::normalize(lower->position()), glm::normalize(target)), 0.99999f);
}

TEST_F(TwoBoneIkTest, HalfWeightGoesHalfWay) {
  // Read before solving, because the expected place is the midpoint between the animated end and
  // the target.
  const glm::vec3 start = end->position();
  const glm::vec3 target{0.1f, 0.3f, 0.2f};
  TwoBoneIkGoal goal;
  goal.position = target;
  goal.positionWeight = 0.5f;
  platform::SolveTwoBoneIk(*upper, *lower, *end, goal);
  EXPECT_LT(glm::length(end->position() - (start + target) * 0.5f), 1e-3f);
}

TEST_F(TwoBoneIkTest, HintChoosesTheSideOfTheElbow) {
  TwoBoneIkGoal goal;
  goal.position = {0.4f, 0.f, 0.f};
  goal.positionWeight = 1.f;
  goal.hint = {0.2f, -1.f, 0.f};  // elbow down instead of back
  goal.hintWeight = 1.f;
  platform::SolveTwoBoneIk(*upper, *lower, *end, goal);
  EXPECT_LT(glm::length(end->position() - goal.position), 1e-3f);
  // With sides 0.3, 0.25 and 0.4 the elbow stands about 0.19 off the line to the target, so -0.1
  // leaves room yet rules out the animated side, where y would be near 0.
  EXPECT_LT(lower->position().y, -0.1f);
  EXPECT_NEAR(lower->position().z, 0.f, 1e-3f);
}

TEST_F(TwoBoneIkTest, DegenerateTargetsGiveAFiniteFoldedOrStraightLimbNeverAFlip) {
  // The side of the animated elbow, kept from before the loop for the flip check at the end.
  const glm::vec3 elbowBefore =
      glm::normalize(platform::ik::Perpendicular(lower->position(), glm::vec3(1, 0, 0)));
  const glm::vec3 targets[] = {
      {0.f, 0.f, 0.f},                        // on the shoulder
      {1e-7f, 0.f, 0.f},                      // next to it
      glm::normalize(end->position()) * 2.f,  // on the line of the arm, far out
      {0.f, 1.f, 0.f},                        // along the hinge axis
      {0.f, -0.3f, 0.f},                      // along it the other way, reachable
  };
  for (const glm::vec3& t : targets) {
    ResetPose();
    TwoBoneIkGoal goal;
    goal.position = t;
    goal.positionWeight = 1.f;
    platform::SolveTwoBoneIk(*upper, *lower, *end, goal);
    EXPECT_TRUE(Finite(lower->position()) && Finite(end->position())) << t.x << "," << t.y << "," << t.z;
    ExpectLengthsKept();
    // The end stays at least a tenth of the limb's length, 0.055, from the root even for a target
    // on the shoulder itself. The last term only allows for rounding.
    EXPECT_GE(glm::length(end->position()), 0.1f * 0.55f - 1e-4f);
  }
  // Along the line of the arm the elbow keeps its side (behind the line), it does not flip in front.
  ResetPose();
  TwoBoneIkGoal goal;
  // At 0.45 the target is within reach, so the elbow must bend, and its side can be compared.
  goal.position = glm::normalize(end->position()) * 0.45f;
  goal.positionWeight = 1.f;
  platform::SolveTwoBoneIk(*upper, *lower, *end, goal);
  const glm::vec3 line = glm::normalize(goal.position);
  EXPECT_GT(glm::dot(platform::ik::Perpendicular(lower->position(), line), elbowBefore), 0.f);
}

TEST_F(TwoBoneIkTest, BrokenGoalsChangeNothing) {
  const glm::quat u = upper->rotation();
  const glm::quat l = lower->rotation();
  const glm::quat e = end->rotation();
  // Each goal has a single broken part: the position, the rotation, or the weight beside a good
  // position. That shows each is checked by itself.
  TwoBoneIkGoal nan;
  nan.position = {NAN, 0.f, 0.f};
  nan.positionWeight = 1.f;
  TwoBoneIkGoal zeroRotation;
  zeroRotation.rotation = glm::quat(0.f, 0.f, 0.f, 0.f);
  zeroRotation.rotationWeight = 1.f;
  TwoBoneIkGoal nanWeight;
  nanWeight.position = {0.2f, 0.2f, 0.f};
  nanWeight.positionWeight = NAN;
  for (const TwoBoneIkGoal& g : {nan, zeroRotation, nanWeight}) {
    platform::SolveTwoBoneIk(*upper, *lower, *end, g);
    // Compared exactly, without tolerance: a refused goal must not even rewrite a rotation with a
    // rounded value. The pose therefore needs no reset between goals.
    EXPECT_EQ(upper->rotation(), u);
    EXPECT_EQ(lower->rotation(), l);
    EXPECT_EQ(end->rotation(), e);
  }
}

TEST_F(TwoBoneIkTest, GoalRotationTurnsTheEndBone) {
  TwoBoneIkGoal goal;
  // No position weight is set, so this covers turning the end bone alone. The goal is compared
  // with the world rotation, not the local one.
  goal.rotation = platform::math::Euler(0.f, 0.f, 90.f);
  goal.rotationWeight = 1.f;
  platform::SolveTwoBoneIk(*upper, *lower, *end, goal);
  EXPECT_LT(platform::math::Angle(end->rotation(), goal.rotation), 0.01f);
}

}  // namespace
