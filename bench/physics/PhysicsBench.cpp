// Cost of one physics step in the game's busiest scene: three 15-body ragdolls with joints (two of them
// kinematic and animated, one lying dynamic) and 60 trigger spheres along the animated ones, at time scale 1
// and at the slow motion of 1/1200; and the same bodies stepped by bare Bullet, for the engine layer's
// share (transform sync, pose write-back, contact bookkeeping and callbacks), also as a paired, interleaved
// ratio (BM_EngineOverBarePaired).
//
//   build/release/bench/physics/bench_physics

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/LimbConstraint.h"

namespace {

constexpr int kTriggers = 60;
constexpr float kFriction = 0.6f;                     // the engine's
const float kAngularDamping = 1.f - std::exp(-0.5f);  // the test ragdoll's angular drag of 0.5
constexpr int kSettleSteps = 400;  // the dynamic ragdoll falls, folds and, at normal speed, sleeps

glm::vec3 RagdollPlace(int index) {
  return {static_cast<float>(index) * 2.f, 1.1f, 0.f};
}
glm::vec3 TriggerPlace(int index) {
  // Two rows through the chests and arms of the two animated ragdolls, as attack-trail sensors lie.
  const int ragdoll = index / (kTriggers / 2);
  const int slot = index % (kTriggers / 2);
  return RagdollPlace(ragdoll) + glm::vec3(-0.75f + 0.05f * static_cast<float>(slot), 0.4f, 0.f);
}
// The animation of the kinematic ragdolls: a sway of the hips, in game time.
glm::vec3 Sway(int ragdoll, double time) {
  return RagdollPlace(ragdoll) + glm::vec3(0.1f * static_cast<float>(std::sin(time * 3.0)), 0.f, 0.f);
}

struct EngineScene {
  explicit EngineScene(float timeScale) {
    platform::Log::SetEchoToStderr(false);
    app = std::make_unique<platform::Application>();
    system = &app->AddSystem<platform::PhysicsSystem>();
    platform::Time::SetFixedDeltaTime(0.02f * timeScale);
    auto* ground = platform::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<platform::BoxCollider>()->SetSize({40, 1, 40});
    const char* const prefixes[] = {"A", "B", "C"};
    for (int r = 0; r < 3; ++r) {
      const bool kinematic = r < 2;
      hips.push_back(test::BuildRagdoll(RagdollPlace(r), kinematic, prefixes[r])[0]);
    }
    for (int i = 0; i < kTriggers; ++i) {
      auto* sensor = platform::GameObject::Create("Sensor");
      sensor->transform()->SetPosition(TriggerPlace(i));
      auto* sphere = sensor->AddComponent<platform::SphereCollider>();
      sphere->SetRadius(0.05f);
      sphere->SetIsTrigger(true);
    }
    for (int i = 0; i < kSettleSteps; ++i) Step();  // the dynamic one falls and folds
  }
  void Step() {
    time += platform::Time::fixedDeltaTime();
    for (int r = 0; r < 2; ++r) hips[static_cast<std::size_t>(r)]->transform()->SetPosition(Sway(r, time));
    system->OnFixedStep();
  }

  std::unique_ptr<platform::Application> app;
  platform::PhysicsSystem* system = nullptr;
  std::vector<platform::GameObject*> hips;
  double time = 0.0;
};

// Bullet's own filter cannot say "kinematic meets trigger, but not static ground"; this one pairs what
// the engine pairs (a trigger with anything that moves, a solid with a dynamic body), so both worlds do
// the same narrow-phase work.
struct SamePairs final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const bool moves =
        a->isKinematicObject() || b->isKinematicObject() || !a->isStaticObject() || !b->isStaticObject();
    if (!moves) return false;
    const bool trigger = !a->hasContactResponse() || !b->hasContactResponse();
    const bool dynamic = !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
    return (trigger || dynamic) && a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

// The same bodies in a Bullet world of their own, with the engine's solver settings and materials: the
// same shapes and margins, friction and damping, joint limits without a bias, and joints only where one
// of the two bodies falls (the engine leaves a joint between two animated bodies out of the solver, as a
// plain Bullet program of the same scene would).
struct BareScene {
  explicit BareScene(float timeScale) : dt(0.02f * timeScale) {
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
    world->setGravity(btVector3(0, -9.81f, 0));
    world->setForceUpdateAllAabbs(false);
    world->getPairCache()->setOverlapFilterCallback(&filter);
    auto& info = world->getSolverInfo();
    info.m_splitImpulse = 1;
    info.m_splitImpulsePenetrationThreshold = 0.f;
    info.m_numIterations = 14;  // PhysicsWorld::kSolverIterations
    info.m_erp = 0.6f * std::min(1.f, dt / 0.02f);
    Add(std::make_unique<btBoxShape>(btVector3(20, 0.5f, 20)), btVector3(0, -0.5f, 0), 0.f, false);
    for (int r = 0; r < 3; ++r) {
      const bool kinematic = r < 2;
      AddRagdoll(RagdollPlace(r), kinematic);
    }
    for (int i = 0; i < kTriggers; ++i) {
      auto object = std::make_unique<btCollisionObject>();
      shapes.push_back(std::make_unique<btSphereShape>(0.05f));
      object->setCollisionShape(shapes.back().get());
      const glm::vec3 p = TriggerPlace(i);
      object->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
      object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world->addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
      triggers.push_back(std::move(object));
    }
    for (int i = 0; i < kSettleSteps; ++i) Step();
  }
  ~BareScene() {
    for (auto& c : constraints) world->removeConstraint(c.get());
    for (auto& b : bodies) world->removeRigidBody(b.get());
    for (auto& t : triggers) world->removeCollisionObject(t.get());
  }

  btRigidBody* Add(std::unique_ptr<btCollisionShape> shape, const btVector3& at, float mass, bool kinematic) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0.f && !kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(kinematic ? 0.f : mass, nullptr, shape.get(), inertia);
    auto body = std::make_unique<btRigidBody>(ci);
    body->getWorldTransform().setOrigin(at);
    body->setFriction(kFriction);
    body->setDamping(0.f, kAngularDamping);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      world->addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      world->addRigidBody(body.get());
    }
    shapes.push_back(std::move(shape));
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }

  void AddRagdoll(const glm::vec3& hips, bool kinematic) {
    const auto& table = test::RagdollBones();
    std::vector<glm::vec3> origin(table.size());
    std::vector<btRigidBody*> made(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      const test::RagdollBone& bone = table[i];
      origin[i] = bone.parent < 0 ? hips : origin[static_cast<std::size_t>(bone.parent)] + bone.local;
      std::unique_ptr<btCollisionShape> shape;
      if (bone.shape == 'b') {
        const btVector3 half = btVector3(bone.size.x, bone.size.y, bone.size.z) * 0.5f;
        shape = std::make_unique<btBoxShape>(half);
        shape->setMargin(std::min(0.04f, 0.1f * half[half.minAxis()]));  // as the engine's boxes
      }
      if (bone.shape == 's') shape = std::make_unique<btSphereShape>(bone.size.x);
      if (bone.shape == 'x')
        shape = std::make_unique<btCapsuleShapeX>(bone.size.x, bone.size.y - 2 * bone.size.x);
      if (bone.shape == 'y')
        shape = std::make_unique<btCapsuleShape>(bone.size.x, bone.size.y - 2 * bone.size.x);
      const glm::vec3 c = origin[i] + bone.center;
      made[i] = Add(std::move(shape), btVector3(c.x, c.y, c.z), bone.mass, kinematic);
      if (kinematic)
        animated.push_back({made[i], btVector3(c.x - hips.x, c.y - hips.y, c.z - hips.z),
                            static_cast<int>(animatedRagdolls)});
      if (bone.parent < 0 || kinematic) continue;
      btRigidBody* parent = made[static_cast<std::size_t>(bone.parent)];
      btTransform frameA, frameB;
      frameA.setIdentity();
      frameA.setOrigin(-btVector3(bone.center.x, bone.center.y, bone.center.z));
      frameB.setIdentity();
      const glm::vec3 pc = table[static_cast<std::size_t>(bone.parent)].center;
      frameB.setOrigin(btVector3(bone.local.x - pc.x, bone.local.y - pc.y, bone.local.z - pc.z));
      // The engine's own joint rows, so that both worlds solve the same constraints.
      auto joint = std::make_unique<platform::LimbConstraint>(*made[i], *parent, frameA, frameB);
      joint->setOverrideNumSolverIterations(platform::kJointIterations);
      joint->setLimit(glm::radians(bone.swing), glm::radians(bone.swing), glm::radians(bone.twist), 1.f, 0.f);
      world->addConstraint(joint.get(), true);
      constraints.push_back(std::move(joint));
    }
    if (kinematic) ++animatedRagdolls;
  }

  // Puts the dynamic bodies to sleep or wakes them, so that the solver does the work the engine's does
  // (its ragdoll is not the engine's, so it need not come to rest when the engine's does).
  void SleepLike(bool asleep) {
    for (auto& b : bodies) {
      if (b->isStaticOrKinematicObject()) continue;
      if (asleep) {
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->forceActivationState(ISLAND_SLEEPING);
      } else if (b->getActivationState() == ISLAND_SLEEPING) {
        b->forceActivationState(ACTIVE_TAG);
      }
    }
  }

  void Step() {
    time += dt;
    for (const Animated& a : animated) {
      const glm::vec3 hips = Sway(a.ragdoll, time);
      btTransform t = a.body->getWorldTransform();
      t.setOrigin(btVector3(hips.x, hips.y, hips.z) + a.offset);
      a.body->setWorldTransform(t);
    }
    world->stepSimulation(dt, 1, dt);
  }

  struct Animated {
    btRigidBody* body;
    btVector3 offset;
    int ragdoll;
  };
  float dt;
  double time = 0.0;
  SamePairs filter;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btCollisionObject>> triggers;
  std::vector<std::unique_ptr<platform::LimbConstraint>> constraints;
  std::vector<Animated> animated;
  int animatedRagdolls = 0;
};

double AwakeBodies(btDiscreteDynamicsWorld& world) {
  int awake = 0;
  for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
    const btCollisionObject* o = world.getCollisionObjectArray()[i];
    if (!o->isStaticOrKinematicObject() && o->isActive()) ++awake;
  }
  return awake;
}

// The engine's share of a step as a ratio to bare Bullet, measured in pairs: the two worlds step in turn, a
// step each, so that both see the same machine load; each repetition is the ratio of the two worlds' total
// time over a block of steps. Repetitions are added until the interquartile range of the ratios is under
// 5 % of their median (at most kMaxRepetitions).
constexpr int kPairedSteps = 200;
constexpr int kMinRepetitions = 15;
constexpr int kMaxRepetitions = 200;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void BM_EngineOverBarePaired(benchmark::State& state) {
  const float timeScale = state.range(0) == 1 ? 1.f : 1.f / 1200.f;
  EngineScene engine(timeScale);
  BareScene bare(timeScale);
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios, engineSteps, bareSteps;
  double spread = 1.0;
  for (auto _ : state) {
    ratios.clear();
    engineSteps.clear();
    bareSteps.clear();
    while (static_cast<int>(ratios.size()) < kMaxRepetitions) {
      bare.SleepLike(platform::PhysicsSystem::ActiveStats().awakeBodies == 0);
      Clock::duration engineTime{}, bareTime{};
      for (int i = 0; i < kPairedSteps; ++i) {
        // Alternate which world goes first, so that neither always runs on the other's warm caches.
        const bool engineFirst = i % 2 == 0;
        const auto t0 = Clock::now();
        if (engineFirst)
          engine.Step();
        else
          bare.Step();
        const auto t1 = Clock::now();
        if (engineFirst)
          bare.Step();
        else
          engine.Step();
        const auto t2 = Clock::now();
        engineTime += engineFirst ? t1 - t0 : t2 - t1;
        bareTime += engineFirst ? t2 - t1 : t1 - t0;
      }
      const double e = std::chrono::duration<double, std::micro>(engineTime).count() / kPairedSteps;
      const double b = std::chrono::duration<double, std::micro>(bareTime).count() / kPairedSteps;
      engineSteps.push_back(e);
      bareSteps.push_back(b);
      ratios.push_back(e / b);
      if (static_cast<int>(ratios.size()) >= kMinRepetitions) {
        spread = (Quantile(ratios, 0.75) - Quantile(ratios, 0.25)) / Median(ratios);
        if (spread < 0.05) break;
      }
    }
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["spread %"] = 100.0 * spread;
  state.counters["repetitions"] = static_cast<double>(ratios.size());
  state.counters["engine us"] = Median(engineSteps);
  state.counters["bare us"] = Median(bareSteps);
  state.counters["awake"] = platform::PhysicsSystem::ActiveStats().awakeBodies;
  state.counters["bare awake"] = AwakeBodies(*bare.world);
}
BENCHMARK(BM_EngineOverBarePaired)
    ->Arg(1)
    ->Arg(1200)
    ->ArgName("slowdown")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_EngineStep(benchmark::State& state) {
  const float timeScale = state.range(0) == 1 ? 1.f : 1.f / 1200.f;
  EngineScene scene(timeScale);
  for (auto _ : state) scene.Step();
  const platform::PhysicsStats stats = platform::PhysicsSystem::ActiveStats();
  state.counters["touching"] = static_cast<double>(stats.touchingPairs);
  state.counters["manifolds"] = stats.manifolds;
  state.counters["awake"] = stats.awakeBodies;
}
BENCHMARK(BM_EngineStep)->Arg(1)->Arg(1200)->ArgName("slowdown")->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  const float timeScale = state.range(0) == 1 ? 1.f : 1.f / 1200.f;
  BareScene scene(timeScale);
  {
    EngineScene engine(timeScale);  // the engine's lying ragdoll sleeps at normal speed
    scene.SleepLike(platform::PhysicsSystem::ActiveStats().awakeBodies == 0);
  }
  for (auto _ : state) scene.Step();
  state.counters["manifolds"] = scene.dispatcher.getNumManifolds();
  state.counters["awake"] = AwakeBodies(*scene.world);
}
BENCHMARK(BM_BareBulletStep)->Arg(1)->Arg(1200)->ArgName("slowdown")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
