/*
 * Checks how transforms combine with their parents, keep or change their placement when
 * reparented, mark changes and convert points between spaces, and how the rotation helpers behave.
 * Expected values are either small enough to work out by hand or built with glm's full 4x4
 * matrices, so they do not depend on the code under test. The transform tests run in a scene
 * fixture because transforms come with game objects; the rotation helpers need none.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

// Compares each axis on its own by an absolute tolerance, so callers with larger coordinates pass
// a larger eps.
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
  // Scale applies first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), turns to
  // (2, 0, 0) and moves to (3, 2, 3).
  child->SetLocalPosition({0, 0, 1});

  // +Z turned 90 degrees about +Y is +X (left-handed, +Y up).
  ExpectNear(child->position(), {3, 2, 3});
  ExpectNear(child->forward(), {1, 0, 0});
  ExpectNear(child->lossyScale(), {2, 2, 2});
  ExpectNear(parent->InverseTransformPoint(child->position()), {0, 0, 1});

  // The same steps backwards: (1, 2, 5) less the parent's (1, 2, 3) is (0, 0, 2), which turns back
  // to (-2, 0, 0) and halves to (-1, 0, 0).
  child->SetPosition({1, 2, 5});
  ExpectNear(child->localPosition(), {-1, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPlacementAsAsked) {
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b")->transform();
  Transform* c = GameObject::Create("c")->transform();
  b->SetPosition({10, 0, 0});
  c->SetPosition({1, 1, 1});

  // Keeps the world place, so the local one becomes (1, 1, 1) - (10, 0, 0) = (-9, 1, 1).
  c->SetParent(b, true);
  ExpectNear(c->position(), {1, 1, 1});
  ExpectNear(c->localPosition(), {-9, 1, 1});

  // Keeps the local place instead. The new parent sits at the origin, so the world place jumps to
  // the same numbers.
  c->SetParent(a, false);
  ExpectNear(c->localPosition(), {-9, 1, 1});
  ExpectNear(c->position(), {-9, 1, 1});

  // A transform cannot become its own descendant.
  a->SetParent(c, true);
  // c is a child of a at this point, so the request would close a loop; it is ignored and a
  // remains a root.
  EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(TransformTest, ChangeStampMovesWithAnyChangeOfWorldPlacement) {
  Transform* parent = GameObject::Create("p")->transform();
  Transform* child = GameObject::Create("c", parent)->transform();
  (void)child->position();
  const auto before = child->changeStamp();
  // Only the parent is written, yet the child's stamp has to move, and it has to do so before
  // anything reads the child's placement again.
  parent->SetLocalPosition({0, 1, 0});
  EXPECT_NE(child->changeStamp(), before);
  const auto after = child->changeStamp();
  (void)child->position();
  EXPECT_EQ(child->changeStamp(), after) << "reading does not count as a change";
}

TEST_F(TransformTest, AffineWorldMatrixAndInverseAgreeWithFullFourByFourMaths) {
  // A chain of rotated, non-uniformly scaled placements, where a shortcut in the affine maths would show.
  struct Placement {
    glm::vec3 position, degrees, scale;
  };
  const Placement chain[] = {{{1, -2, 3}, {30, 45, 60}, {2, 0.5f, 3}},
                             {{-0.5f, 4, 2}, {-20, 110, 5}, {1.5f, 1, 0.25f}},
                             {{0.3f, -0.7f, 1.1f}, {80, -30, 15}, {1, 2, 0.75f}}};
  Transform* parent = nullptr;
  glm::mat4 expected(1.f);
  for (const Placement& p : chain) {
    Transform* t = GameObject::Create("t", parent)->transform();
    t->SetLocalPosition(p.position);
    t->SetLocalRotation(math::Euler(p.degrees));
    t->SetLocalScale(p.scale);
    // Uses the rotation read back from the transform, so the test compares the matrix maths and
    // not the conversion from Euler angles.
    const glm::mat4 local =
        glm::scale(glm::translate(glm::mat4(1.f), p.position) * glm::mat4_cast(t->localRotation()), p.scale);
    // The parent's matrix stands on the left. After the loop both expected and parent describe the
    // deepest placement of the chain.
    expected = expected * local;
    parent = t;
  }
  // The world matrix is the same sums as the full product: equal to the last bits (to the bit where the
  // compiler fuses no multiply-adds), not only near.
  const glm::mat4& world = parent->localToWorldMatrix();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r)
      EXPECT_FLOAT_EQ(world[c][r], expected[c][r]) << "column " << c << " row " << r;
  }
  // The two inverses may be worked out by different steps and round differently, so they are
  // compared by a tolerance and not to the last bits.
  const glm::mat4 inverse = glm::inverse(expected);
  const glm::mat4 toLocal = parent->worldToLocalMatrix();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(toLocal[c][r], inverse[c][r], 1e-5f) << "column " << c << " row " << r;
  }
  for (const glm::vec3& p : {glm::vec3(0.f), glm::vec3(1, 2, 3), glm::vec3(-40, 0.5f, 7)}) {
    const glm::vec3 local = parent->InverseTransformPoint(p);
    ExpectNear(local, glm::vec3(inverse * glm::vec4(p, 1.f)), 1e-4f);
    ExpectNear(parent->TransformPoint(local), p, 1e-4f);
  }
  // A zero scale has no inverse: the answer stays finite.
  parent->SetLocalScale({1, 0, 1});
  // The flattened Y axis makes the determinant zero, and an inverse that divides by it would give
  // infinities or NaNs.
  const glm::vec3 flat = parent->InverseTransformPoint({1, 2, 3});
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y) && std::isfinite(flat.z));
}

TEST(MathUtilTest, EulerRoundTripsAndLookRotation) {
  const glm::vec3 cases[] = {{10, 20, 30}, {80, 200, 0}, {0, 0, 350}, {300, 45, 90}};
  for (const auto& e : cases) {
    const glm::quat q = math::Euler(e);
    // Compares rotations and not angles, because many triples describe one rotation: a pitch of
    // 300 is the same turn as -60.
    const glm::quat back = math::Euler(math::ToEuler(q));
    EXPECT_LT(math::Angle(q, back), 1e-2f) << e.x << " " << e.y << " " << e.z;
  }
  const glm::quat look = math::LookRotation({1, 0, 0});
  ExpectNear(look * math::kForward, {1, 0, 0});
  ExpectNear(look * math::kUp, {0, 1, 0});
  // A zero vector has no direction, so the answer is the identity, written with w first.
  EXPECT_EQ(math::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
}

}  // namespace
