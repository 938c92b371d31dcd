/*
 * Gives physics tests a scene that steps once per frame, helpers that create colliders with an
 * optional rigidbody, and a component that records contact callbacks as text. A test places its
 * objects, calls Frame to advance the simulation, then reads transforms, bodies or the log.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "support/SceneFixture.h"

namespace test {

// Writes every contact callback it receives as "<kind>:<other object>".
class ContactLog final : public platform::Component {
 public:
  void OnTriggerEnter(platform::Collider& other) override { Add("TriggerEnter", other); }
  void OnTriggerStay(platform::Collider& other) override { Add("TriggerStay", other); }
  void OnTriggerExit(platform::Collider& other) override { Add("TriggerExit", other); }
  void OnCollisionEnter(const platform::Collision& c) override {
    Add("CollisionEnter", *c.collider);
    // Overwritten by each enter; stay and exit leave it alone, so it describes the latest
    // collision to begin.
    lastCollision = c;
  }
  void OnCollisionStay(const platform::Collision& c) override { Add("CollisionStay", *c.collider); }
  void OnCollisionExit(const platform::Collision& c) override { Add("CollisionExit", *c.collider); }

  // Matches the whole entry, for example "CollisionEnter:Ground", so the kind and the object's
  // name must both be exact.
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

  std::vector<std::string> log;
  platform::Collision lastCollision;

 private:
  void Add(const char* kind, platform::Collider& other) {
    log.push_back(std::string(kind) + ":" + other.gameObject()->name());
  }
};

// None leaves a collider without a rigidbody, as used for the ground.
enum class Body { None, Kinematic, Dynamic };

// Headless application with physics, one fixed step of 0.02 s per frame, gravity as shipped.
class PhysicsTest : public SceneTest {
 protected:
  void SetUp() override {
    frameDelta = 0.02f;
    SceneTest::SetUp();
    app->AddSystem<platform::PhysicsSystem>();
    // The settings are static and outlive a test. Resetting before and after keeps a changed
    // value, such as zero gravity, from reaching the next one. A derived fixture must therefore
    // change them after this SetUp.
    platform::Physics::ResetSettings();
    platform::Time::SetFixedDeltaTime(0.02f);
  }
  void TearDown() override {
    platform::Physics::ResetSettings();
    SceneTest::TearDown();
  }

  void Frame() { app->Frame(); }

  // Returns null for None, so only callers that asked for a body may use the result.
  static platform::Rigidbody* AddBody(platform::GameObject* go, Body body) {
    if (body == Body::None) return nullptr;
    auto* rb = go->AddComponent<platform::Rigidbody>();
    rb->SetIsKinematic(body == Body::Kinematic);
    return rb;
  }
  static platform::GameObject* Sphere(const std::string& name, const glm::vec3& at, float radius,
                                      bool trigger, Body body) {
    auto* go = platform::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* c = go->AddComponent<platform::SphereCollider>();
    c->SetRadius(radius);
    c->SetIsTrigger(trigger);
    AddBody(go, body);
    return go;
  }
  static platform::GameObject* Box(const std::string& name, const glm::vec3& at, const glm::vec3& size,
                                   bool trigger, Body body) {
    auto* go = platform::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* c = go->AddComponent<platform::BoxCollider>();
    // Full edge lengths, not half extents: a ground of height 1 centred at y -0.5 has its top at
    // 0.
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    AddBody(go, body);
    return go;
  }
};

}  // namespace test
