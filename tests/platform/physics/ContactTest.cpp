/*
 * Places colliders so that they overlap, part or jump past each other, and counts the contact
 * hooks that listeners on their objects receive. A new overlap is heard as an enter, each further
 * frame of it as a stay and a parting as an exit, so N frames of overlap make one enter and N - 1
 * stays. Listeners are components, most of them a ContactLog whose entries join the event and the
 * other object's name, such as "TriggerEnter:Mover". A listener hears only what happens after it
 * was added, so the moment of adding it is part of each setup.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace test {
namespace {

// Counts enter minus exit of solid colliders, as the game's attack-trail sensors do.
class OverlapCounter final : public Component {
 public:
  void OnTriggerEnter(Collider&) override { ++count; }
  // An overlap that ends without an exit leaves the count raised for good.
  void OnTriggerExit(Collider&) override { --count; }
  int count = 0;
};

// Hears only what lingers.
class StayCounter final : public Component {
 public:
  void OnTriggerStay(Collider&) override { ++stays; }
  int stays = 0;
};

TEST_F(PhysicsTest, ListenerAddedDuringAnOverlapHearsItFromTheNextStep) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true, Body::None);
  GameObject* arm = GameObject::Create("Arm");
  AddBody(arm, Body::Kinematic);
  // The hand has a collider but no body of its own; under the arm it belongs to the arm's body, so
  // both objects take part in its contacts.
  GameObject* hand = Sphere("Hand", {0, 0, 0}, 0.1f, false, Body::None);
  hand->transform()->SetParent(arm->transform());
  Frames(2);  // nobody listens yet
  auto* zoneLog = zone->AddComponent<ContactLog>();
  auto* armStays = arm->AddComponent<StayCounter>();  // on the object of the hand's body
  Frame();
  // The whole log is compared to show that a late listener gets no enter made up for it.
  EXPECT_EQ(zoneLog->log, std::vector<std::string>{"TriggerStay:Hand"});
  EXPECT_EQ(armStays->stays, 1);
  arm->transform()->SetPosition({3, 0, 0});
  Frame();
  EXPECT_EQ(zoneLog->log.back(), "TriggerExit:Hand");
  EXPECT_EQ(armStays->stays, 1);
}

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformEntersStaysAndExitsOnce) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true, Body::None);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* mover = Sphere("Mover", {-2, 0, 0}, 0.1f, false, Body::Kinematic);
  auto* moverLog = mover->AddComponent<ContactLog>();
  int framesInside = 0;
  for (int i = 0; i <= 40; ++i) {
    // The start of -2.05 keeps positions clear of the boundary at 0.6, where rounding could
    // decide. The mover is inside from -0.55 to 0.55, which is 12 frames: one enter and 11 stays.
    const float x = -2.05f + 0.1f * static_cast<float>(i);
    mover->transform()->SetPosition({x, 0, 0});
    Frame();
    if (std::abs(x) < 0.6f) ++framesInside;  // half the box plus the radius
  }
  EXPECT_EQ(zoneLog->Count("TriggerEnter:Mover"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerExit:Mover"), 1);
  EXPECT_EQ(moverLog->Count("TriggerEnter:Zone"), 1);
  EXPECT_EQ(moverLog->Count("TriggerExit:Zone"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerStay:Mover"), framesInside - 1);
  ASSERT_FALSE(zoneLog->log.empty());
  EXPECT_EQ(zoneLog->log.front(), "TriggerEnter:Mover");
  EXPECT_EQ(zoneLog->log.back(), "TriggerExit:Mover");
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverReportUntilOneGetsARigidbody) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true, Body::None);
  auto* log = zone->AddComponent<ContactLog>();
  GameObject* rock = Sphere("Rock", {0.2f, 0, 0}, 0.3f, false, Body::None);
  Frames(3);
  EXPECT_TRUE(log->log.empty());
  // The colliders have overlapped all along; gaining a body is what makes the pair report, and it
  // does so as a new enter.
  AddBody(rock, Body::Kinematic);
  Frame();
  EXPECT_EQ(log->Count("TriggerEnter:Rock"), 1);
}

TEST_F(PhysicsTest, TriggerBetweenTwoKinematicBodiesReports) {
  // The fighter's limbs and the enemies' parts are both animated kinematic bodies.
  GameObject* limb = Sphere("Limb", {0, 0, 0}, 0.1f, true, Body::Kinematic);
  auto* log = limb->AddComponent<ContactLog>();
  // The part begins at x = 0.05 and the limb reaches 0.1, so they overlap from the first frame.
  Box("EnemyPart", {0.15f, 0, 0}, {0.2f, 0.2f, 0.2f}, false, Body::Kinematic);
  Frame();
  EXPECT_EQ(log->Count("TriggerEnter:EnemyPart"), 1);
}

TEST_F(PhysicsTest, DeactivatingOrDestroyingAnObjectInsideATriggerReportsNoExit) {
  GameObject* sensor = Box("Sensor", {0, 0, 0}, {1, 1, 1}, true, Body::None);
  auto* counter = sensor->AddComponent<OverlapCounter>();
  GameObject* first = Sphere("First", {0.1f, 0, 0}, 0.1f, false, Body::Kinematic);
  GameObject* second = Sphere("Second", {-0.1f, 0, 0}, 0.1f, false, Body::Kinematic);
  Frame();
  // Both overlaps must have been counted, or an unchanged count below would prove nothing.
  ASSERT_EQ(counter->count, 2);

  first->SetActive(false);
  Destroy(second);
  Frames(3);
  // Neither way of leaving sends an exit, so a listener that pairs enters with exits still counts
  // both.
  EXPECT_EQ(counter->count, 2);

  first->SetActive(true);  // back inside: a new overlap
  Frame();
  // The first object's return adds one to the stale 2; the second is gone.
  EXPECT_EQ(counter->count, 3);
}

TEST_F(PhysicsTest, ColliderDisabledAndEnabledAgainReportsANewEnter) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true, Body::None);
  auto* log = zone->AddComponent<ContactLog>();
  GameObject* mover = Sphere("Mover", {0, 0, 0}, 0.1f, false, Body::Kinematic);
  Frames(2);
  mover->GetComponent<SphereCollider>()->SetEnabled(false);
  Frames(2);
  mover->GetComponent<SphereCollider>()->SetEnabled(true);
  Frames(2);
  // Each enabled stretch of two frames gives one enter and one stay. The disabled stretch between
  // them gives nothing, not even an exit.
  EXPECT_EQ(log->Count("TriggerEnter:Mover"), 2);
  EXPECT_EQ(log->Count("TriggerExit:Mover"), 0);
  EXPECT_EQ(log->Count("TriggerStay:Mover"), 2);
}

TEST_F(PhysicsTest, TriggerOfAChildColliderAlsoReachesItsRigidbodysObject) {
  GameObject* root = GameObject::Create("Root");
  AddBody(root, Body::Kinematic);
  auto* rootLog = root->AddComponent<ContactLog>();
  GameObject* child = GameObject::Create("Child", root->transform());
  child->transform()->SetLocalPosition({1, 0, 0});
  child->AddComponent<SphereCollider>()->SetIsTrigger(true);
  auto* childLog = child->AddComponent<ContactLog>();
  Box("Wall", {1.2f, 0, 0}, {0.2f, 2, 2}, false, Body::None);
  Frame();
  // One overlap is delivered twice: to the object with the collider and to the parent that owns
  // the body.
  EXPECT_EQ(childLog->Count("TriggerEnter:Wall"), 1);
  EXPECT_EQ(rootLog->Count("TriggerEnter:Wall"), 1);
  EXPECT_EQ(child->GetComponent<SphereCollider>()->attachedRigidbody(), root->GetComponent<Rigidbody>());
}

struct SweepCase {
  CollisionDetectionMode mode;
  // Also the expected number of exits, since a gate that was crossed must be left again.
  int enters;
};

class KinematicSweep : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(KinematicSweep, JumpAcrossAThinTriggerIsSeenOnlyInContinuousModes) {
  GameObject* gate = Box("Gate", {0, 0, 0}, {0.02f, 1, 1}, true, Body::None);
  auto* log = gate->AddComponent<ContactLog>();
  GameObject* blade = Sphere("Blade", {-1, 0, 0}, 0.05f, false, Body::Kinematic);
  blade->GetComponent<Rigidbody>()->SetCollisionDetectionMode(GetParam().mode);
  // This places the blade at -1 in the world, so that the move below is a jump with a known start.
  Frame();
  blade->transform()->SetPosition({1, 0, 0});  // through the gate between two steps
  Frame();
  // A swept crossing is entered in one frame and left in the next. Both ends of the jump are far
  // from the gate, so in discrete mode neither event occurs.
  Frame();
  EXPECT_EQ(log->Count("TriggerEnter:Blade"), GetParam().enters);
  EXPECT_EQ(log->Count("TriggerExit:Blade"), GetParam().enters);
}

INSTANTIATE_TEST_SUITE_P(Modes, KinematicSweep,
                         ::testing::Values(SweepCase{CollisionDetectionMode::Discrete, 0},
                                           SweepCase{CollisionDetectionMode::ContinuousSpeculative, 1},
                                           SweepCase{CollisionDetectionMode::ContinuousDynamic, 1}));

TEST_F(PhysicsTest, CrowdBeyondBulletsPreparedPoolsReportsEveryContact) {
  // Past its pools of manifolds and algorithms Bullet takes them from the heap.
  GameObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false, Body::None);
  auto* log = ground->AddComponent<ContactLog>();
  constexpr int kSide = 24;  // 576 balls on the ground, more than the pools hold
  for (int i = 0; i < kSide * kSide; ++i) {
    // Both coordinates run from -12 to 11, one metre apart, so balls of radius 0.1 never touch
    // each other. They start resting on the ground's top at 0, and the ground extends to 20 on
    // each side.
    const glm::vec3 at(static_cast<float>(i % kSide - kSide / 2), 0.1f,
                       static_cast<float>(i / kSide - kSide / 2));
    Sphere("Ball", at, 0.1f, false, Body::Dynamic);
  }
  Frames(2);
  EXPECT_EQ(log->Count("CollisionEnter:Ball"), kSide * kSide);
  // Each ball needs a manifold of its own with the ground.
  EXPECT_GE(PhysicsSystem::ActiveStats().manifolds, kSide * kSide);
}

TEST_F(PhysicsTest, LandingBodyReportsOneCollisionEnterThenStaysThenExitsWhenLifted) {
  GameObject* ground = Box("Ground", {0, -0.5f, 0}, {10, 1, 10}, false, Body::None);
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* ball = Sphere("Ball", {0, 1, 0}, 0.5f, false, Body::Dynamic);
  auto* ballLog = ball->AddComponent<ContactLog>();
  // The ball falls only 0.5 m, so most of these two seconds is spent resting, which yields well
  // over 50 stays.
  Frames(100);
  EXPECT_EQ(ballLog->Count("CollisionEnter:Ground"), 1);
  EXPECT_EQ(groundLog->Count("CollisionEnter:Ball"), 1);
  EXPECT_GT(ballLog->Count("CollisionStay:Ground"), 50);
  EXPECT_EQ(ballLog->Count("CollisionExit:Ground"), 0);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
  // The ball was told the ground's normal, pointing at it, and the impact speed.
  const Collision& hit = ballLog->lastCollision;
  // The contact list is indexed next, so an empty one has to end the test here.
  ASSERT_GT(hit.contactCount(), 0);
  EXPECT_GT(hit.contacts[0].normal.y, 0.99f);
  EXPECT_EQ(hit.gameObject, ground);
  // Each side is told the normal from its own point of view, so the ground's points down.
  EXPECT_LT(groundLog->lastCollision.contacts[0].normal.y, -0.99f);

  // Unlike a deactivated object, one that is moved away does send an exit.
  ball->transform()->SetPosition({0, 5, 0});
  Frame();
  EXPECT_EQ(ballLog->Count("CollisionExit:Ground"), 1);
}

TEST_F(PhysicsTest, ExceptionInAContactHookIsLoggedAndOtherReceiversStillHearIt) {
  struct Throwing final : Component {
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
  };
  LogCapture capture;
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true, Body::None);
  // Added ahead of the log, so the exception is thrown with another receiver on the same object
  // still to be served.
  zone->AddComponent<Throwing>();
  auto* log = zone->AddComponent<ContactLog>();
  Sphere("Mover", {0, 0, 0}, 0.1f, false, Body::Kinematic);
  Frame();
  EXPECT_TRUE(capture.Contains("boom"));
  EXPECT_EQ(log->Count("TriggerEnter:Mover"), 1);
}

// Destroys, at the first trigger it hears of, the other object or a component beside it, as game code
// may from a hook; the receivers and events after it must see only what is left.
class Destroyer final : public Component {
 public:
  void OnTriggerEnter(Collider& other) override {
    // The recorded name doubles as a flag: once something has been destroyed, later triggers do
    // nothing and a destroyed target is not used again.
    if (!victim.empty()) return;
    // The name is copied first, because the other object may no longer exist after the next line.
    victim = other.gameObject()->name();
    DestroyImmediate(target ? static_cast<Object*>(target) : other.gameObject());
  }
  Component* target = nullptr;  // null: the other object
  std::string victim;
};

TEST_F(PhysicsTest, ContactHookDestroyingAnotherObjectOrAListenerLeavesTheRestToHearIt) {
  for (const bool destroyListener : {false, true}) {
    SCOPED_TRACE(destroyListener ? "a listener beside it" : "the other object");
    GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true, Body::None);
    auto* destroyer = zone->AddComponent<Destroyer>();
    // The order of adding matters: the destroyer acts first, then the listener it may destroy,
    // then the one that must still hear the rest.
    auto* doomed = zone->AddComponent<ContactLog>();
    auto* log = zone->AddComponent<ContactLog>();
    if (destroyListener) destroyer->target = doomed;
    GameObject* a = Sphere("A", {0.1f, 0, 0}, 0.1f, false, Body::Kinematic);
    GameObject* b = Sphere("B", {-0.1f, 0, 0}, 0.1f, false, Body::Kinematic);
    auto* aLog = a->AddComponent<ContactLog>();
    auto* bLog = b->AddComponent<ContactLog>();
    Frames(3);
    ASSERT_FALSE(destroyer->victim.empty());
    // Which sphere is reported first is left open, so the expectations follow from the recorded
    // victim.
    const std::string survivor = destroyer->victim == "A" ? "B" : "A";
    EXPECT_EQ(log->Count("TriggerEnter:" + survivor), 1);
    EXPECT_EQ(log->Count("TriggerStay:" + survivor), 2);
    if (destroyListener) {
      EXPECT_EQ(log->Count("TriggerEnter:" + destroyer->victim), 1) << "the other object is still there";
      // Only a listener on the zone was destroyed, so both spheres remain and each hears its own
      // enter.
      EXPECT_EQ(aLog->Count("TriggerEnter:Zone") + bLog->Count("TriggerEnter:Zone"), 2);
    } else {
      EXPECT_EQ(log->Count("TriggerEnter:" + destroyer->victim), 0) << "gone before the later listener";
      // Only the survivor's log may be read; the victim's went with its object.
      EXPECT_EQ((survivor == "A" ? aLog : bLog)->Count("TriggerEnter:Zone"), 1);
    }
    // The destroyer is part of the zone, so its string has to be copied before the zone goes.
    const std::string victim = destroyer->victim;
    DestroyImmediate(zone);
    // Clears the scene for the second pass, which puts new objects in the same places. A sphere
    // already destroyed by the hook must not be destroyed again.
    if (destroyListener || victim != "A") DestroyImmediate(a);
    if (destroyListener || victim != "B") DestroyImmediate(b);
  }
}

}  // namespace
}  // namespace test
