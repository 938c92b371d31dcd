#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/models/Mannequin.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

struct Fall {
  const char* model;
  glm::vec3 push;  // m/s at the release, as a strike leaves it; mannequins face +z
};

void PrintTo(const Fall& fall, std::ostream* out) {
  *out << fall.model << " pushed at (" << fall.push.x << ", " << fall.push.y << ", " << fall.push.z
       << ") m/s";
}

std::string FallName(const ::testing::TestParamInfo<Fall>& info) {
  std::string name = std::string(info.param.model).substr(std::string("Models/").size());
  auto speed = [](float v) { return (v < 0.f ? "m" : "") + std::to_string(static_cast<int>(std::abs(v))); };
  return name + "_x" + speed(info.param.push.x) + "_z" + speed(info.param.push.z);
}

// The game's own ragdolls (the mannequins of content), released standing and left to fall as a killed
// enemy or a thrown fighter does: every part lies still and asleep a while after the fall. Each fall has a
// world of its own, so that one fall's pair cache does not change the next.
class FallenRagdollTest : public test::SceneTest, public ::testing::WithParamInterface<Fall> {
 protected:
  void SetUp() override {
    frameDelta = 0.02f;
    SceneTest::SetUp();
    app->AddSystem<PhysicsSystem>();
    Time::SetFixedDeltaTime(0.02f);
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterMannequin();
    auto* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0.f, -0.5f, 0.f});
    ground->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 40.f});
  }
};

TEST_P(FallenRagdollTest, FallingFromStandingGoesToSleep) {
  auto model = Resources::Load<Template>(GetParam().model);
  ASSERT_NE(model, nullptr);
  GameObject* root = model->Instantiate();
  if (auto* animator = root->GetComponentInChildren<Animator>()) animator->SetEnabled(false);
  const auto bodies = root->GetComponentsInChildren<Rigidbody>();
  ASSERT_GT(bodies.size(), 10u);
  for (Rigidbody* body : bodies) {
    body->SetIsKinematic(false);
    body->SetVelocity(GetParam().push);
  }
  constexpr int kSteps = 25 * 50;  // 25 s of game time
  int step = 0;
  do {
    app->Frame();
    ++step;
  } while (step < kSteps && PhysicsSystem::ActiveStats().awakeBodies > 0);
  for (Rigidbody* body : bodies) EXPECT_TRUE(body->IsSleeping()) << body->gameObject()->name();
  EXPECT_LT(root->GetComponentInChildren<Rigidbody>()->position().y, 0.5f) << "it did fall";
}

// The three mannequins, each still, pushed backwards, forwards and sideways, slow and fast.
const Fall kFalls[] = {
    {"Models/EnemyMannequin", {0, 0, 0}},       {"Models/EnemyMannequin", {0, 0, -1}},
    {"Models/EnemyMannequin", {0, 0, 1}},       {"Models/EnemyMannequin", {1, 0, 0}},
    {"Models/EnemyMannequin", {-2, 0, 0}},      {"Models/EnemyMannequin", {0, 0, -3}},
    {"Models/EnemyMannequin", {0, 0, 5}},       {"Models/EnemyMannequin", {-5, 0, 0}},
    {"Models/EnemyWhiteMannequin", {0, 0, 0}},  {"Models/EnemyWhiteMannequin", {0, 0, -1}},
    {"Models/EnemyWhiteMannequin", {0, 0, 1}},  {"Models/EnemyWhiteMannequin", {1, 0, 0}},
    {"Models/EnemyWhiteMannequin", {-2, 0, 0}}, {"Models/EnemyWhiteMannequin", {0, 0, -3}},
    {"Models/EnemyWhiteMannequin", {0, 0, 5}},  {"Models/EnemyWhiteMannequin", {-5, 0, 0}},
    {"Models/FighterMannequin", {0, 0, 0}},     {"Models/FighterMannequin", {0, 0, -1}},
    {"Models/FighterMannequin", {0, 0, 1}},     {"Models/FighterMannequin", {1, 0, 0}},
    {"Models/FighterMannequin", {-2, 0, 0}},    {"Models/FighterMannequin", {0, 0, -3}},
    {"Models/FighterMannequin", {0, 0, 5}},     {"Models/FighterMannequin", {-5, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(ContentMannequins, FallenRagdollTest, ::testing::ValuesIn(kFalls), FallName);

// One arm on a joint to the world, without gravity: twist about x within -20..70 degrees, swing 40.
class JointLimitTest : public test::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Physics::SetGravity({0, 0, 0});
    arm = Box("Arm", {0, 0, 0}, {1, 0.2f, 0.2f}, false, test::Body::Dynamic);
    joint = arm->AddComponent<CharacterJoint>();
    joint->SetAxis({1, 0, 0});
    joint->SetSwingAxis({0, 0, 1});
    joint->SetLowTwistLimit({-20.f});
    joint->SetHighTwistLimit({70.f});
    joint->SetSwing1Limit({40.f});
    joint->SetSwing2Limit({40.f});
    body = arm->GetComponent<Rigidbody>();
    Frame();
  }
  // The arm's twist about x and its swing away from x, degrees.
  glm::vec2 Turn() const {
    glm::quat q = arm->transform()->rotation();
    if (q.w < 0.f) q = -q;
    const float twist = glm::degrees(2.f * std::atan2(q.x, q.w));
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    return {twist, glm::degrees(std::acos(std::clamp(x.x, -1.f, 1.f)))};
  }

  GameObject* arm = nullptr;
  CharacterJoint* joint = nullptr;
  Rigidbody* body = nullptr;
};

// A hand at the end of a swinging arm turns up to a radian per step: the limit stops it where it is,
// not a step's turn further on.
TEST_F(JointLimitTest, FastTurnStopsAtTheLimit) {
  const struct {
    glm::vec3 spin;      // rad/s, given once
    float twist, swing;  // degrees: the farthest each may reach
  } rows[] = {
      {{40, 0, 0}, 70, 1},
      {{-40, 0, 0}, -20, 1},
      {{0, 0, 40}, 1, 40},
      {{0, -40, 0}, 1, 40},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "spin " << row.spin.x << "," << row.spin.y << "," << row.spin.z);
    arm->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
    body->SetAngularVelocity(row.spin);
    glm::vec2 farthest(0.f);
    for (int i = 0; i < 25; ++i) {
      Frame();
      const glm::vec2 turn = Turn();
      if (std::abs(turn.x) > std::abs(farthest.x)) farthest.x = turn.x;
      farthest.y = std::max(farthest.y, turn.y);
    }
    EXPECT_LT(std::abs(farthest.x), std::abs(row.twist) + 3.f);
    EXPECT_LT(farthest.y, row.swing + 3.f);
  }
}

// A limb that ends up past a limit (a landing drives it through) is led back to the limit.
TEST_F(JointLimitTest, LimbPutPastItsLimitGoesBack) {
  const struct {
    glm::quat put;
  } rows[] = {
      {glm::angleAxis(glm::radians(130.f), glm::vec3(1, 0, 0))},  // twisted 60 degrees past 70
      {glm::angleAxis(glm::radians(80.f), glm::vec3(0, 0, 1))},   // swung 40 degrees past 40
  };
  for (const auto& row : rows) {
    arm->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
    Frame();
    arm->transform()->SetRotation(row.put);
    for (int i = 0; i < 50; ++i) Frame();
    const glm::vec2 turn = Turn();
    EXPECT_GT(turn.x, -20.f - 3.f);
    EXPECT_LT(turn.x, 70.f + 3.f);
    EXPECT_LT(turn.y, 40.f + 3.f);
    EXPECT_LT(glm::length(arm->transform()->position()), 0.01f);
  }
}

}  // namespace
