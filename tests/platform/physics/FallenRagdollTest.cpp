#include <string>

#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/models/Mannequin.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

// The game's own ragdolls (the mannequins of content), released standing and left to fall as a killed
// enemy or a thrown fighter does: every part lies still and asleep a while after the fall.
class FallenRagdollTest : public test::SceneTest {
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

TEST_F(FallenRagdollTest, ContentRagdollsFallingFromStandingGoToSleep) {
  const struct {
    const char* model;
    float push;  // m/s sideways at the release, as a strike leaves it
  } rows[] = {
      {"Models/EnemyMannequin", 0.f},
      {"Models/EnemyMannequin", 1.f},
      {"Models/EnemyMannequin", -2.f},
      {"Models/FighterMannequin", 0.f},
  };
  constexpr int kSteps = 25 * 50;  // 25 s of game time
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.model) + " pushed at " + std::to_string(row.push));
    auto model = Resources::Load<Template>(row.model);
    ASSERT_NE(model, nullptr);
    GameObject* root = model->Instantiate();
    if (auto* animator = root->GetComponentInChildren<Animator>()) animator->SetEnabled(false);
    const auto bodies = root->GetComponentsInChildren<Rigidbody>();
    ASSERT_GT(bodies.size(), 10u);
    for (Rigidbody* body : bodies) {
      body->SetIsKinematic(false);
      body->SetVelocity({row.push, 0.f, 0.f});
    }
    int step = 0;
    do {
      app->Frame();
      ++step;
    } while (step < kSteps && PhysicsSystem::ActiveStats().awakeBodies > 0);
    for (Rigidbody* body : bodies) EXPECT_TRUE(body->IsSleeping()) << body->gameObject()->name();
    EXPECT_LT(root->GetComponentInChildren<Rigidbody>()->position().y, 0.5f) << "it did fall";
    Destroy(root);
    app->Frame();
  }
}

}  // namespace
