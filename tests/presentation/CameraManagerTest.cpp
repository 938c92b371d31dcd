#include <memory>

#include <gtest/gtest.h>

#include "core/Data.h"
#include "platform/camerarig/CameraBrain.h"
#include "platform/camerarig/CameraPath.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/io/PersistentData.h"
#include "presentation/CameraManager.h"
#include "presentation/MyDollyCart.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

class CameraManagerTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    frameDelta = 0.25f;
    app->SetFixedFrameDelta(frameDelta);
    app->AddSystem<CameraRigSystem>();
    PersistentData::SetPath(dir.path());
    data = std::make_unique<Data>();

    GameObject* go = GameObject::Create("CameraManager");
    GameObject* main = GameObject::Create("Main Camera", go->transform());
    main->AddComponent<Camera>();
    brain = main->AddComponent<CameraBrain>();
    brain->defaultBlend() = {CameraBlendStyle::Linear, 1.f};
    const Json fields = Json::parse(R"({ "_mainCamera": "Main Camera", "_brain": "Main Camera" })");
    manager = go->AddComponent<CameraManager>();
    ContentReader reader("Test/Camera.json", go);
    FieldSet<CameraManager> set;
    CameraManager::Describe(set);
    set.ReadAll(*manager, fields, reader, "");
    reader.ResolveDeferred();
  }

  VirtualCamera* Vcam(const char* name, glm::vec3 position, int priority) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* cam = go->AddComponent<VirtualCamera>();
    cam->SetPriority(priority);
    return cam;
  }
  float BrainX() const { return brain->transform()->position().x; }

  test::TempDir dir;
  std::unique_ptr<Data> data;
  CameraBrain* brain = nullptr;
  CameraManager* manager = nullptr;
};

}  // namespace

TEST_F(CameraManagerTest, ReplayUpdatesByHandAndTheNextLevelIsAutomaticAgain) {
  ASSERT_NE(manager->mainCamera(), nullptr);
  EXPECT_EQ(manager->brain(), brain);
  Vcam("Play", {0, 0, 0}, 10);
  manager->StartLevel(*data);
  Frames(1);
  auto* replay = Vcam("Replay", {8, 0, 0}, 20);
  Frames(2);  // a quarter into the blend towards the replay camera
  ASSERT_TRUE(brain->isBlending());

  // The replay starts with no memory of the play phase: a cut, then only hand updates move the camera.
  manager->StartReplay(*data);
  EXPECT_EQ(brain->updateMode(), BrainUpdateMode::Manual);
  Frames(2);
  EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
  manager->ManualLateUpdate(*data);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_FLOAT_EQ(BrainX(), 8.f);

  manager->StartLevel(*data);
  EXPECT_EQ(brain->updateMode(), BrainUpdateMode::Automatic);
  replay->gameObject()->SetActive(false);
  Frames(1);  // a fresh brain cuts to the play camera
  EXPECT_FLOAT_EQ(BrainX(), 0.f);
  replay->gameObject()->SetActive(true);
  Frames(2);
  const float elapsed = brain->blendElapsed();
  manager->ManualLateUpdate(*data);  // nothing in automatic mode
  EXPECT_FLOAT_EQ(brain->blendElapsed(), elapsed);
}

TEST_F(CameraManagerTest, DollyCartFollowsItsPathFlatAndStaysWithoutOne) {
  GameObject* go = GameObject::Create("Dolly");
  go->transform()->SetPosition({1, 2, 3});
  go->transform()->SetRotation(math::Euler(0, 45, 0));
  auto* cart = go->AddComponent<MyDollyCart>();
  cart->m_Position = 5.f;
  Frames(1);
  EXPECT_EQ(go->transform()->position(), glm::vec3(1, 2, 3));  // no path: nothing moves
  EXPECT_FLOAT_EQ(cart->m_Position, 5.f);

  // A straight ramp climbing 1 m for every 1 m forward along +Z.
  auto* path = GameObject::Create("Ramp")->AddComponent<CameraPath>();
  path->SetWaypoints({{0, 0, 0}, {0, 1, 1}, {0, 2, 2}});
  cart->m_Path = path;
  cart->m_Position = 100.f;
  Frames(1);
  EXPECT_NEAR(cart->m_Position, path->PathLength(), 1e-4f);  // clamped to the end of the open path
  EXPECT_NEAR(glm::distance(go->transform()->position(), glm::vec3(0, 2, 2)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::distance(go->transform()->forward(), glm::vec3(0, 0, 1)), 0.f, 1e-4f);  // no pitch
  EXPECT_NEAR(glm::distance(go->transform()->up(), glm::vec3(0, 1, 0)), 0.f, 1e-4f);       // no roll

  // A shaft straight up has no heading: the cart keeps the one it had.
  path->SetWaypoints({{0, 0, 0}, {0, 5, 0}});
  go->transform()->SetRotation(math::Euler(0, 90, 0));
  cart->m_Position = 1.f;
  Frames(1);
  EXPECT_NEAR(go->transform()->position().y, 1.f, 1e-3f);
  EXPECT_NEAR(glm::distance(go->transform()->forward(), glm::vec3(1, 0, 0)), 0.f, 1e-4f);
}
