#pragma once

#include "platform/core/Time.h"
#include "platform/physics/PhysicsSystem.h"
#include "support/SceneFixture.h"

// A scene with physics, one fixed step of 0.02 s in every frame of 0.02 s.
class PhysicsSceneTest : public test::SceneTest {
 protected:
  void SetUp() override {
    frameDelta = 0.02f;
    SceneTest::SetUp();
    app->AddSystem<platform::PhysicsSystem>();
    platform::Time::SetFixedDeltaTime(0.02f);
  }
};
