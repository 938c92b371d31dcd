/*
 * Builds small scenes with the fixture's Box, Sphere and AddBody helpers, advances them with Frame
 * or Frames, and compares ray hits, poses and velocities with values worked out by hand. The
 * expected numbers take one Frame as 0.02 s. Changes to a transform, scale, layer or body made
 * between frames are checked after the next Frame, or at once where a query must see them sooner.
 * Tests that need undisturbed motion switch gravity off before they create their bodies.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

using namespace platform;

namespace test {
namespace {

bool IsFiniteVector(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The tolerance bounds each axis on its own, not the distance between the points. The checks are
// non-fatal, so a failing component still lets the others report.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PhysicsTest, RaycastHitsOnlyTheLayersOfItsMask) {
  GameObject* near = Box("Near", {0, 0, 5}, {1, 1, 1}, false, Body::None);
  GameObject* ground = Box("Ground", {0, 0, 20}, {1, 1, 1}, false, Body::None);
  ground->SetLayer(10);
  const Ray ray({0, 0, 0}, {0, 0, 1});
  RaycastHit hit;
  // The mask has one bit for each layer, so 1 << 10 admits the ground alone and the nearer box is
  // passed over. The ground's near face lies at 20 - 0.5 = 19.5, and its normal points back along
  // the ray.
  ASSERT_TRUE(Physics::Raycast(ray, kInfinity, 1 << 10, hit));
  EXPECT_EQ(hit.collider->gameObject(), ground);
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
  ExpectNear(hit.point, {0, 0, 19.5f}, 1e-3f);
  ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.collider->gameObject(), near);
  EXPECT_FALSE(Physics::Raycast(ray, 4.f, Physics::kAllLayers, hit));  // short of the near box
  EXPECT_FALSE(Physics::Raycast(ray, kInfinity, 1 << 11, hit));
  // The overload without a mask hit this box a moment ago; on the ignore layer the same call must
  // pass through it to the ground.
  near->SetLayer(Physics::kIgnoreRaycastLayer);
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.collider->gameObject(), ground);
}

TEST_F(PhysicsTest, RaycastReachesFarWithoutLimitSeesTriggersOnRequestAndRefusesBadRays) {
  Box("Far", {0, 0, 3000}, {2, 2, 2}, false, Body::None);
  GameObject* zone = Box("Zone", {0, 0, 2}, {1, 1, 1}, true, Body::None);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider->gameObject(), zone);
  // Triggers are hit by default. With that switched off the ray goes through the zone to the far
  // box, whose near face is at 3000 - 1 = 2999.
  Physics::SetQueriesHitTriggers(false);
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_NEAR(hit.distance, 2999.f, 0.01f);
  // A NaN origin, a zero direction and a NaN length must each come back as a plain miss. The last
  // ray is valid but points away from both boxes.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Physics::Raycast(Ray({nan, 0, 0}, {0, 0, 1}), hit));
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 0}), hit));
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, nan));
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), hit));
}

TEST_F(PhysicsTest, RaycastSeesATransformMovedSinceTheLastStep) {
  GameObject* box = Box("Box", {0, 0, 5}, {1, 1, 1}, false, Body::None);
  Frame();
  // No Frame follows this move, so the ray itself has to pick up the pending pose. The new near
  // face is at 9.5; a stale one would give 4.5.
  box->transform()->SetPosition({0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

struct TunnelCase {
  CollisionDetectionMode mode;
  bool stopped;
};

class Tunnelling : public PhysicsTest, public ::testing::WithParamInterface<TunnelCase> {};

// At 30 m/s the shot covers 0.6 m a step, so its centre goes from -1 to -0.4 to 0.2. At neither of
// the last two places does a sphere 0.1 across touch a wall 0.02 thick, so only a sweep between
// the steps can find it.
TEST_P(Tunnelling, SmallFastSphereAndAThinWall) {
  Physics::SetGravity({0, 0, 0});
  Box("Wall", {0, 0, 0}, {0.02f, 2, 2}, false, Body::None);
  GameObject* shot = Sphere("Shot", {-1, 0, 0}, 0.05f, false, Body::Dynamic);
  auto* body = shot->GetComponent<Rigidbody>();
  body->SetCollisionDetectionMode(GetParam().mode);
  body->SetVelocity({30, 0, 0});
  // The maximum is kept because a stopped shot may bounce back, and its final position would not
  // show how far it got.
  float furthest = -1.f;
  for (int i = 0; i < 50; ++i) {
    Frame();
    furthest = std::max(furthest, shot->transform()->position().x);
  }
  if (GetParam().stopped) {
    // The wall's near face is at -0.01, so even the centre of a stopped shot must stay short of
    // it.
    EXPECT_LT(furthest, -0.01f);
  } else {
    EXPECT_GT(furthest, 0.5f);  // the test scene can show tunnelling at all
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Tunnelling,
                         ::testing::Values(TunnelCase{CollisionDetectionMode::ContinuousDynamic, true},
                                           TunnelCase{CollisionDetectionMode::Continuous, true},
                                           TunnelCase{CollisionDetectionMode::Discrete, false}));

TEST_F(PhysicsTest, ExplosionPushesBodiesAwayWithLinearFalloff) {
  Physics::SetGravity({0, 0, 0});
  struct Case {
    glm::vec3 at;
    float expectedSpeed;  // impulse 100 on mass 1, radius 4
  };
  // The push is 100 * (1 - distance / 4): 75 at 1 m, 50 at 2 m and 25 at 3 m. At 6 m the formula
  // would turn negative, and the body must stay at rest instead.
  const Case cases[] = {{{1, 0, 0}, 75.f}, {{0, 0, 2}, 50.f}, {{-3, 0, 0}, 25.f}, {{0, 6, 0}, 0.f}};
  std::vector<Rigidbody*> bodies;
  for (const Case& c : cases)
    bodies.push_back(AddBody(Sphere("S", c.at, 0.1f, false, Body::None), Body::Dynamic));
  // An impulse changes the velocity at once, so it is read below without a Frame between. With
  // mass 1 the impulse and the speed are the same number.
  for (Rigidbody* b : bodies) b->AddExplosionForce(100.f, {0, 0, 0}, 4.f, 0.f, ForceMode::Impulse);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const glm::vec3 v = bodies[i]->velocity();
    EXPECT_NEAR(glm::length(v), cases[i].expectedSpeed, 1e-3f) << i;
    // The body out of range has no direction: normalising its zero velocity would give NaN.
    if (cases[i].expectedSpeed > 0.f) ExpectNear(glm::normalize(v), glm::normalize(cases[i].at), 1e-4f);
  }
  // As a force it acts over the next step; an upward modifier tilts the push up.
  GameObject* lifted = Sphere("Lifted", {2, 0, 0}, 0.1f, false, Body::Dynamic);
  auto* body = lifted->GetComponent<Rigidbody>();
  // The modifier changes only the direction. Falloff still goes by the true distance of 2, a
  // factor of 0.5, so the speed is 100 * 0.5 * 0.02 = 1. Measured from a centre lowered by 1, the
  // distance would be 2.24 and the factor 0.44.
  body->AddExplosionForce(100.f, {0, 0, 0}, 4.f, 1.f);
  Frame();
  EXPECT_GT(body->velocity().x, 0.f);
  EXPECT_GT(body->velocity().y, 0.f);
  EXPECT_NEAR(glm::length(body->velocity()), 100.f * 0.5f * 0.02f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyMovedByCodeCarriesAndPushesDynamicBodies) {
  Physics::SetGravity({0, 0, 0});
  // The paddle's face at 0.1 starts 0.1 short of the ball's at 0.2, so contact comes after a few
  // frames of movement.
  GameObject* paddle = Box("Paddle", {0, 0, 0}, {0.2f, 1, 1}, false, Body::Kinematic);
  GameObject* ball = Sphere("Ball", {0.4f, 0, 0}, 0.2f, false, Body::Dynamic);
  for (int i = 1; i <= 20; ++i) {
    paddle->transform()->SetPosition({0.04f * static_cast<float>(i), 0, 0});  // 2 m/s
    Frame();
  }
  // The paddle is moved only through its transform, so the ball can gain this speed only if the
  // body's velocity is derived from those moves.
  EXPECT_GT(ball->GetComponent<Rigidbody>()->velocity().x, 1.5f);
  // Touching centres are 0.1 + 0.2 = 0.3 apart; 0.25 leaves room for slight penetration.
  EXPECT_GT(ball->transform()->position().x, paddle->transform()->position().x + 0.25f);
}

TEST_F(PhysicsTest, DynamicBodyIsTeleportedByItsTransformAndWritesItsPoseBack) {
  Physics::SetGravity({0, 0, 0});
  GameObject* ball = Sphere("Ball", {0, 0, 0}, 0.1f, false, Body::Dynamic);
  auto* body = ball->GetComponent<Rigidbody>();
  // Without drag the spin stays at 1 rad/s, so ten frames turn the ball by 0.2 rad, about 11.5
  // degrees.
  body->SetAngularDrag(0.f);
  body->SetVelocity({1, 0, 0});
  body->SetAngularVelocity({0, 1, 0});
  Frames(10);
  ExpectNear(ball->transform()->position(), {0.2f, 0, 0}, 1e-4f);
  EXPECT_NEAR(math::Angle(ball->transform()->rotation(), glm::quat(1, 0, 0, 0)), glm::degrees(0.2f), 0.05f);
  // A teleport must keep the velocity: the next step adds 1 * 0.02 to the new x, giving 5.02.
  ball->transform()->SetPosition({5, 5, 5});
  Frame();
  ExpectNear(ball->transform()->position(), {5.02f, 5, 5}, 1e-4f);
  ExpectNear(body->velocity(), {1, 0, 0}, 1e-4f);
}

TEST_F(PhysicsTest, MovingAnAncestorAfterTheWorldIsBuiltMovesEveryPhysicsObjectBelowIt) {
  Physics::SetGravity({0, 0, 0});
  GameObject* rig = GameObject::Create("Rig");
  GameObject* holder = GameObject::Create("Holder", rig->transform());
  GameObject* wall = Box("Wall", {0, 0, 5}, {1, 1, 1}, false, Body::None);
  wall->transform()->SetParent(holder->transform());
  GameObject* arm = Sphere("Arm", {0, 3, 0}, 0.2f, false, Body::Kinematic);
  arm->transform()->SetParent(holder->transform());
  GameObject* loose = Sphere("Loose", {0, 6, 0}, 0.2f, false, Body::Dynamic);
  loose->transform()->SetParent(rig->transform());
  // Everything has to be in the world before the ancestor moves, or the later checks would only
  // test how objects are first placed.
  Frames(2);
  rig->transform()->SetPosition({4, 0, 0});
  Frame();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({4, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider->gameObject(), wall);
  // Nothing may be left behind at the wall's old place.
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  ExpectNear(arm->GetComponent<Rigidbody>()->position(), {4, 3, 0}, 1e-4f);
  ExpectNear(loose->GetComponent<Rigidbody>()->position(), {4, 6, 0}, 1e-4f);
}

TEST_F(PhysicsTest, ShapeFollowsEveryScaleChangeAboveIt) {
  GameObject* rig = GameObject::Create("Rig");
  GameObject* big = GameObject::Create("Big");
  big->transform()->SetLocalScale({3, 3, 3});
  GameObject* box = Box("Box", {0, 0, 5}, {1, 1, 1}, false, Body::None);
  box->transform()->SetParent(rig->transform());
  Transform* t = box->transform();
  // Steps build on each other: each change starts from the state the previous one left, so their
  // order matters.
  struct Step {
    const char* what;
    std::function<void()> change;
    float nearFace;  // along +z from the origin
  };
  // The face is the world centre minus half the scaled depth: 5 - 0.5, then 10 - 1, 8 - 2 and 12 -
  // 2. Under the big parent the local position 3 is kept, which gives 9 - 1.5 = 7.5.
  const Step steps[] = {
      {"as built", [] {}, 4.5f},
      {"the parent scaled",
       [&] {
         rig->transform()->SetLocalScale({1, 1, 2});
       },
       9.f},
      {"moved, then the parent scaled before the step",
       [&] {
         // Both changes reach the same step. If the shape kept its earlier scale of 2, the face
         // would be found at 7 instead of 6.
         t->SetLocalPosition({0, 0, 2});
         rig->transform()->SetLocalScale({1, 1, 4});
       },
       6.f},
      {"moved with the scale as it was",
       [&] {
         t->SetLocalPosition({0, 0, 3});
       },
       10.f},
      {"put under a scaled parent", [&] { t->SetParent(big->transform(), false); }, 7.5f},
  };
  for (const Step& step : steps) {
    step.change();
    Frame();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit)) << step.what;
    EXPECT_NEAR(hit.distance, step.nearFace, 1e-3f) << step.what;
  }
}

TEST_F(PhysicsTest, LayerChangedAfterTheWorldIsBuiltFiltersItsPairsAgain) {
  // The pair is ignored from the start, but at first only the ground and the zone are on layer 8
  // and nothing is on 9, so all contacts still happen.
  Physics::IgnoreLayerCollision(8, 9);
  Box("Ground", {0, -0.5f, 0}, {10, 1, 10}, false, Body::None)->SetLayer(8);
  GameObject* ball = Sphere("Ball", {0, 0.5f, 0}, 0.5f, false, Body::Dynamic);
  GameObject* zone = Box("Zone", {3, 0, 0}, {1, 1, 1}, true, Body::None);
  zone->SetLayer(8);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* probe = Sphere("Probe", {3, 0, 0}, 0.1f, false, Body::Kinematic);
  // Ten frames of overlap make one enter and nine stays.
  Frames(10);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
  EXPECT_EQ(zoneLog->Count("TriggerStay:Probe"), 9);
  ball->SetLayer(9);
  probe->SetLayer(9);
  // The stay count must stop at 9 although the probe has not moved, since its pair with the zone
  // is now filtered out.
  Frames(30);
  EXPECT_LT(ball->transform()->position().y, 0.f);  // through the ground it no longer meets
  EXPECT_EQ(zoneLog->Count("TriggerStay:Probe"), 9);
  // Off layer 9 the pair counts as new, so the zone hears a second enter.
  probe->SetLayer(0);
  Frame();
  EXPECT_EQ(zoneLog->Count("TriggerEnter:Probe"), 2);
}

TEST_F(PhysicsTest, KinematicFlagSwitchesAtRunTime) {
  GameObject* crate = Box("Crate", {0, 10, 0}, {1, 1, 1}, false, Body::Kinematic);
  auto* body = crate->GetComponent<Rigidbody>();
  Frames(10);
  // A kinematic body ignores gravity, so the height must be unchanged and not merely close.
  EXPECT_FLOAT_EQ(crate->transform()->position().y, 10.f);
  body->SetIsKinematic(false);
  Frames(10);
  const float fallen = crate->transform()->position().y;
  EXPECT_LT(fallen, 9.9f);
  // The speed gathered in the fall must not carry on once the body is kinematic again.
  body->SetIsKinematic(true);
  Frames(10);
  EXPECT_FLOAT_EQ(crate->transform()->position().y, fallen);
}

TEST_F(PhysicsTest, CollidersOfChildObjectsMakeOneBodyWithTheirCentreOfMass) {
  GameObject* root = GameObject::Create("Root");
  root->transform()->SetPosition({0, 5, 0});
  // The body comes before its colliders, so each one added later has to join it. The centre is
  // read before any Frame: (-1 * 1 + 1 * 8) / 9 = 7/9.
  auto* body = AddBody(root, Body::Dynamic);
  GameObject* small = GameObject::Create("Small", root->transform());
  small->transform()->SetLocalPosition({-1, 0, 0});
  small->AddComponent<BoxCollider>();
  GameObject* big = GameObject::Create("Big", root->transform());
  big->transform()->SetLocalPosition({1, 0, 0});
  big->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
  // Volumes 1 and 8: the centre of mass sits 7/9 of the way to the big box.
  ExpectNear(body->worldCenterOfMass(), {7.f / 9.f, 5, 0}, 1e-4f);
  Frames(10);
  EXPECT_LT(root->transform()->position().y, 4.9f);
  ExpectNear(big->transform()->position() - small->transform()->position(), {2, 0, 0}, 1e-4f);
  const Bounds b = big->GetComponent<BoxCollider>()->bounds();
  ExpectNear(b.extents, {1, 1, 1}, 1e-4f);
  // Only x lies outside the bounds and is clamped to the face, one extent from the centre; y and z
  // are kept.
  ExpectNear(big->GetComponent<BoxCollider>()->ClosestPointOnBounds({10, b.center.y, 0}),
             {b.center.x + 1, b.center.y, 0}, 1e-4f);
  big->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(big->GetComponent<BoxCollider>()->bounds().extents, glm::vec3(0.f));
}

TEST_F(PhysicsTest, NonFiniteTransformNeverReachesTheWorld) {
  LogCapture capture;
  GameObject* ball = Sphere("Ball", {0, 2, 0}, 0.5f, false, Body::Dynamic);
  Frames(2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two frames have already given the body a valid pose, which is what it can fall back on.
  ball->transform()->SetPosition({nan, 0, 0});
  Frames(3);
  EXPECT_TRUE(capture.Contains("is not finite"));
  EXPECT_TRUE(IsFiniteVector(ball->GetComponent<Rigidbody>()->position()));
  EXPECT_TRUE(IsFiniteVector(ball->transform()->position()));  // the body wrote its valid pose back
  // A refused pose must not block the next valid one. Only x is compared, as gravity is pulling on
  // y.
  ball->transform()->SetPosition({3, 1, 0});
  Frame();
  EXPECT_NEAR(ball->transform()->position().x, 3.f, 1e-4f);
  ball->GetComponent<Rigidbody>()->AddForce({nan, 0, 0});
  ball->GetComponent<Rigidbody>()->SetVelocity({0, nan, 0});
  Frame();
  EXPECT_TRUE(IsFiniteVector(ball->transform()->position()));
}

TEST_F(PhysicsTest, ConvexMeshBodyRestsOnAConcaveMeshGround) {
  GameObject* ground = GameObject::Create("Ground");
  // The colliders are given no mesh directly; they use the one on the filter beside them.
  ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(10, 10, 2));
  ground->AddComponent<MeshCollider>();
  GameObject* crate = GameObject::Create("Crate");
  crate->transform()->SetPosition({0, 2, 0});
  crate->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox());
  crate->AddComponent<Rigidbody>();
  crate->AddComponent<MeshCollider>()->SetConvex(true);
  // Three seconds let the crate drop 1.5 m and settle with its centre half its height above the
  // plane.
  Frames(150);
  EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
  // No geometry: a warning, and the collider simply takes no part.
  LogCapture capture;
  GameObject* empty = GameObject::Create("Empty");
  empty->AddComponent<MeshCollider>();
  Frame();
  EXPECT_TRUE(capture.Contains("no shape"));
}

struct TwistCase {
  float spin;           // rad/s about the twist axis
  float expectedAngle;  // degrees where the limit holds it
};

class JointTwist : public PhysicsTest, public ::testing::WithParamInterface<TwistCase> {};

TEST_P(JointTwist, StaysWithinTheAsymmetricRange) {
  Physics::SetGravity({0, 0, 0});
  GameObject* arm = Box("Arm", {0, 0, 0}, {1, 0.2f, 0.2f}, false, Body::Dynamic);
  auto* joint = arm->AddComponent<CharacterJoint>();
  joint->SetAxis({1, 0, 0});
  joint->SetLowTwistLimit({-20.f});
  joint->SetHighTwistLimit({70.f});
  auto* body = arm->GetComponent<Rigidbody>();
  // The spin is set again each frame because the limit takes it away. Unhindered, 3 rad/s for 2 s
  // would turn the arm by 6 rad, far past either limit.
  for (int i = 0; i < 100; ++i) {  // driven into the limit
    body->SetAngularVelocity({GetParam().spin, 0, 0});
    Frame();
  }
  const glm::quat q = arm->transform()->rotation();
  // For a turn about x, q.x is sin(a/2) and q.w is cos(a/2), so this recovers the signed angle:
  // 0.574 and 0.819 give 70 degrees.
  const float twist = glm::degrees(2.f * std::atan2(q.x, q.w));
  EXPECT_NEAR(twist, GetParam().expectedAngle, 4.f);
  ExpectNear(arm->transform()->position(), {0, 0, 0}, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Directions, JointTwist,
                         ::testing::Values(TwistCase{3.f, 70.f}, TwistCase{-3.f, -20.f}));

}  // namespace
}  // namespace test
