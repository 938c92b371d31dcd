#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public test::SceneTest {};

TEST_F(TransformTest, WorldPlacementComposesParents) {
  Transform* parent = GameObject::Create("p")->transform();
  Transform* child = GameObject::Create("c", parent)->transform();
  parent->SetLocalPosition({1, 2, 3});
  parent->SetLocalRotation(math::Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  child->SetLocalPosition({0, 0, 1});

  // +Z turned 90 degrees about +Y is +X (left-handed, +Y up).
  ExpectNear(child->position(), {3, 2, 3});
  ExpectNear(child->forward(), {1, 0, 0});
  ExpectNear(child->lossyScale(), {2, 2, 2});
  ExpectNear(parent->InverseTransformPoint(child->position()), {0, 0, 1});

  child->SetPosition({1, 2, 5});
  ExpectNear(child->localPosition(), {-1, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPlacementAsAsked) {
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b")->transform();
  Transform* c = GameObject::Create("c")->transform();
  b->SetPosition({10, 0, 0});
  c->SetPosition({1, 1, 1});

  c->SetParent(b, true);
  ExpectNear(c->position(), {1, 1, 1});
  ExpectNear(c->localPosition(), {-9, 1, 1});

  c->SetParent(a, false);
  ExpectNear(c->localPosition(), {-9, 1, 1});
  ExpectNear(c->position(), {-9, 1, 1});

  // A transform cannot become its own descendant.
  a->SetParent(c, true);
  EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(TransformTest, ChangeStampMovesWithAnyChangeOfWorldPlacement) {
  Transform* parent = GameObject::Create("p")->transform();
  Transform* child = GameObject::Create("c", parent)->transform();
  (void)child->position();
  const auto before = child->changeStamp();
  parent->SetLocalPosition({0, 1, 0});
  EXPECT_NE(child->changeStamp(), before);
  const auto after = child->changeStamp();
  (void)child->position();
  EXPECT_EQ(child->changeStamp(), after) << "reading does not count as a change";
}

TEST(MathUtilTest, EulerRoundTripsAndLookRotation) {
  const glm::vec3 cases[] = {{10, 20, 30}, {80, 200, 0}, {0, 0, 350}, {300, 45, 90}};
  for (const auto& e : cases) {
    const glm::quat q = math::Euler(e);
    const glm::quat back = math::Euler(math::ToEuler(q));
    EXPECT_LT(math::Angle(q, back), 1e-2f) << e.x << " " << e.y << " " << e.z;
  }
  const glm::quat look = math::LookRotation({1, 0, 0});
  ExpectNear(look * math::kForward, {1, 0, 0});
  ExpectNear(look * math::kUp, {0, 1, 0});
  EXPECT_EQ(math::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
}

}  // namespace
