#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "PhysicsSceneTest.h"
#include "core/Data.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/io/PersistentData.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/resources/ContentReader.h"
#include "support/SceneFixture.h"

namespace enemy_test {

// A headless scene with physics on a 0.02 s step, a fresh state tree and the log captured.
class EnemySceneTest : public PhysicsSceneTest {
 protected:
  void SetUp() override {
    PhysicsSceneTest::SetUp();
    platform::PersistentData::SetPath(dir.path());
    data = std::make_unique<Data>();
  }

  // Sets a component's fields as content would, object paths taken from `root`.
  template <class T>
  static void ReadFields(T& component, const platform::Json& fields, platform::GameObject* root) {
    platform::ContentReader reader("test:" + root->name(), root);
    platform::FieldSet<T> set;
    T::Describe(set);
    set.ReadAll(component, fields, reader, "");
    reader.ResolveDeferred();
  }

  test::TempDir dir;
  test::LogCapture log;
  std::unique_ptr<Data> data;
};

}  // namespace enemy_test
