/*
 * Builds a complete fight in code, so that tests can run a Level with a fighter and enemies
 * without content files for the scene. SetUp() registers component types and resources and creates
 * the state tree, Build() then makes the level, camera, fighter and enemies, and StartLevel()
 * begins the level routine. From there a Driver component advances the routine and the late update
 * as the app's frames run. The order SetUp(), Build(), StartLevel() is required, since each stage
 * uses objects made by the one before it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Data.h"
#include "core/Enums.h"
#include "input/DfButton.h"
#include "input/InputTypes.h"
#include "level/Enemy.h"
#include "level/Level.h"
#include "level/LevelTypes.h"
#include "level/LevelUtil.h"
#include "level/Player.h"
#include "level/PlayerIkCollider.h"
#include "level/PlayerIkTransform.h"
#include "level/PlayerIkUi.h"
#include "level/PlayerIkUiArrow.h"
#include "platform/animation/Animator.h"
#include "platform/animation/HumanoidRigFixture.h"
#include "platform/camerarig/CameraBrain.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/io/PersistentData.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTypes.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiSystem.h"
#include "presentation/CameraManager.h"
#include "presentation/LevelRecorder.h"
#include "presentation/PresentationTypes.h"
#include "presentation/UiManager.h"
#include "support/SceneFixture.h"

namespace fight {

using platform::GameObject;
using platform::Json;

// The types that get a handle on screen. Head is among them although BuildFighter() makes no IK
// target for it.
constexpr PlayerIkType kHandleTypes[] = {PlayerIkType::Head,     PlayerIkType::Body,
                                         PlayerIkType::LeftHand, PlayerIkType::RightHand,
                                         PlayerIkType::LeftLeg,  PlayerIkType::RightLeg};

// The result is used both as an object name and as the text of `_ikType` fields, so it has to
// match the registered enum names. None and values without a case of their own give "None".
inline const char* Name(PlayerIkType type) {
  switch (type) {
    case PlayerIkType::Head:
      return "Head";
    case PlayerIkType::Body:
      return "Body";
    case PlayerIkType::LeftHand:
      return "LeftHand";
    case PlayerIkType::RightHand:
      return "RightHand";
    case PlayerIkType::LeftLeg:
      return "LeftLeg";
    case PlayerIkType::RightLeg:
      return "RightLeg";
    case PlayerIkType::All:
      return "All";
    default:
      return "None";
  }
}

// Adds a registered component with fields given as content would give them; object paths are taken from
// `root`. The fields are in place before the component's first hook runs.
template <class T>
T* AddConfigured(GameObject* go, const std::string& typeName, const Json& fields, GameObject* root) {
  // The name must be registered already, which SetUp() takes care of for the types used in this
  // fixture.
  const platform::ComponentType* type = platform::ComponentRegistry::Find(typeName);
  EXPECT_NE(type, nullptr) << typeName;
  std::unique_ptr<platform::Component> component = type->create();
  platform::ContentReader reader("test:" + typeName, root);
  type->readFields(*component, fields, reader, "");
  // References to other objects are settled here, so the objects they name must exist under `root`
  // before the call.
  reader.ResolveDeferred();
  // The cast is unchecked: T has to be the type that `typeName` was registered for.
  return static_cast<T*>(go->AddComponent(std::move(component), type->hooks));
}

// A template of one empty object named after the last part of its resource path.
inline std::shared_ptr<platform::Template> EmptyTemplate(const std::string& path) {
  // "Effects/SparksHit" becomes "SparksHit". Without a slash rfind() returns npos, which plus one
  // wraps to 0, so the whole path is the name.
  return std::make_shared<platform::Template>(Json{{"name", path.substr(path.rfind('/') + 1)}},
                                              "test:" + path);
}

// A level built in code: a camera looking at the fighter's side, the fighter at the origin facing +Z with
// its targets, handles and arrow, enemies in front of it, and the camera groups of a level template.
class FightTest : public test::SceneTest {
 protected:
  void SetUp() override {
    // Sixty frames a second, set ahead of the base set-up so that it already sees this value.
    frameDelta = 1.f / 60.f;
    SceneTest::SetUp();
    app->AddSystem<platform::InputSystem>();
    app->AddSystem<platform::PhysicsSystem>();
    // Input and time are static state that outlives a test; the resets here and below keep touches
    // and clock values of an earlier test out of this one.
    platform::Input::Reset();
    // The registrations come before anything is built, because AddConfigured() and the JSON
    // templates refer to component types by name.
    platform::RegisterAnimationTypes();
    platform::RegisterPhysicsTypes();
    platform::RegisterIkTypes();
    platform::RegisterRenderTypes();
    platform::RegisterUiTypes();
    RegisterInputTypes();
    RegisterPresentationTypes();
    RegisterLevelTypes();
    RegisterGameEnumNames();
    platform::RegisterProceduralSprites();
    ProvideResources();
    // Set before the state tree is created, so that saved data goes to this test's temporary
    // directory.
    platform::PersistentData::SetPath(dir.path());
    platform::Time::Reset();
    data = std::make_unique<Data>();
  }

  static void ProvideResources() {
    using platform::Resources;
    Resources::RegisterProvider("Enemies/EnemyCanvas", [] {
      return std::make_shared<platform::Template>(Json::parse(R"({ "name": "EnemyCanvas",
                           "children": [ { "name": "Marker", "components": [ { "type": "EnemyWeakPointUi" } ] } ] })"),
                                                  "test:EnemyCanvas");
    });
    // Built once and kept in a static, so it outlives this function and each load returns the same
    // material.
    static const auto killed = [] {
      auto material = std::make_shared<platform::Material>();
      material->SetName("EnemyKilled");
      return material;
    }();
    Resources::RegisterProvider("Materials/EnemyKilled", [] { return killed; });
    // `path` is captured by value; the loop variable is gone by the time a provider runs, while
    // the literal it points to stays.
    for (const char* path : {"Effects/Bloods_Red", "Effects/SparksHit"})
      Resources::RegisterProvider(path, [path] { return EmptyTemplate(path); });
    // The trail template starts inactive, so a copy does not draw until it is switched on, and its
    // two colours differ so that they can be told apart.
    Resources::RegisterProvider("Players/PlayerIkTransformTrail", [] {
      return std::make_shared<platform::Template>(Json::parse(R"({ "name": "Trail", "active": false,
                           "components": [ { "type": "TrailRenderer", "startColor": [1, 0, 0, 1],
                                             "endColor": [0, 0, 1, 0.5] } ] })"),
                                                  "test:Trail");
    });
  }

  // Builds the level; `enemies` enemies stand in a row in front of the fighter.
  void Build(int enemies = 1) {
    levelObject = GameObject::Create("Level");
    level = levelObject->AddComponent<Level>();
    // Level and state tree are linked both ways before any other part is made.
    level->SetData(data.get());
    data->level->root = level;

    GameObject* cameraObject = GameObject::Create("MainCamera");
    // Four units to the side and looking along -X, so the line from the fighter to the enemies
    // runs across the picture. At z = 1 the camera stands between the fighter at 0 and the first
    // enemy at 1.2.
    cameraObject->transform()->SetPosition({4.f, 1.f, 1.f});
    cameraObject->transform()->SetRotation(platform::math::LookRotation({-1.f, 0.f, 0.f}));
    camera = cameraObject->AddComponent<platform::Camera>();
    cameraObject->AddComponent<platform::CameraBrain>();
    // The path "." means the object itself, so Camera and CameraBrain have to be on it before this
    // call.
    cameraManager = AddConfigured<CameraManager>(cameraObject, "CameraManager",
                                                 {{"_mainCamera", "."}, {"_brain", "."}}, cameraObject);
    data->game->camera = cameraManager;

    BuildFighter();
    for (int i = 0; i < enemies; ++i) BuildEnemy(i);
    for (const char* group : {"Cameras", "FailedCamera"}) GameObject::Create(group, levelObject->transform());
    GameObject* replayCameras = GameObject::Create("ReplayCameras", levelObject->transform());
    // One replay camera more than there are enemies: Build(1) makes Replay0 and Replay1.
    for (int i = 0; i <= enemies; ++i)
      GameObject::Create("Replay" + std::to_string(i), replayCameras->transform());
  }

  void BuildFighter() {
    fighter = GameObject::Create("Fighter", levelObject->transform());
    rig = test::MakeHumanoidRig("Rig");
    // Parented before the Player is configured, because its `_humanoid` path "Rig" is looked up
    // below the fighter.
    rig->transform()->SetParent(fighter->transform(), false);
    rig->AddComponent<platform::Animator>();
    // The limb ends, head and hips get bodies, and so does the left lower arm, which stands for a
    // part of the fighter that is not a limb.
    for (const char* bone :
         {"Head", "Hips", "LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftLowerArm"}) {
      GameObject* go = Bone(bone)->gameObject();
      go->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
      go->AddComponent<platform::SphereCollider>()->SetRadius(0.06f);
    }
    // Added ahead of the Player, so that the Player's first hook finds the solver in place.
    fighter->AddComponent<platform::FullBodyBipedIK>();
    player = AddConfigured<Player>(fighter, "Player", {{"_humanoid", "Rig"}}, fighter);

    // Pairs each IK type with the bone it steers: the body with the hips and the legs with the
    // feet. Object names get the prefix "Ik", as in IkLeftHand, which keeps them apart from the
    // bones and handles.
    const std::pair<PlayerIkType, const char*> targets[] = {{PlayerIkType::Body, "Hips"},
                                                            {PlayerIkType::LeftHand, "LeftHand"},
                                                            {PlayerIkType::RightHand, "RightHand"},
                                                            {PlayerIkType::LeftLeg, "LeftFoot"},
                                                            {PlayerIkType::RightLeg, "RightFoot"}};
    for (auto [type, bone] : targets) {
      GameObject* go = GameObject::Create(std::string("Ik") + Name(type), fighter->transform());
      auto* body = go->AddComponent<platform::Rigidbody>();
      // Targets are placed by code, so neither forces nor gravity may move them.
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
      go->AddComponent<platform::SphereCollider>()->SetRadius(0.05f);
      AddConfigured<PlayerIkTransform>(go, "PlayerIkTransform",
                                       {{"_ikType", Name(type)}, {"_boneType", bone}}, fighter);
    }

    GameObject* canvas = GameObject::Create("Canvas", fighter->transform());
    canvas->AddComponent<platform::Canvas>();
    pressArea = GameObject::Create("PressArea", canvas->transform());
    pressArea->AddComponent<platform::RectTransform>();
    pressArea->AddComponent<platform::Image>();
    button = pressArea->AddComponent<DfButton>();
    // The handles are children of the press area, while the arrow further down sits beside it on
    // the canvas.
    for (PlayerIkType type : kHandleTypes) {
      GameObject* go = GameObject::Create(Name(type), pressArea->transform());
      go->AddComponent<platform::RectTransform>();
      go->AddComponent<platform::Image>();
      AddConfigured<PlayerIkUi>(go, "PlayerIkUi", {{"_ikType", Name(type)}, {"_uiColor", {0.2, 0.4, 0.6, 1}}},
                                fighter);
    }
    GameObject* arrowObject = GameObject::Create("Arrow", canvas->transform());
    arrowObject->AddComponent<platform::RectTransform>();
    arrow = arrowObject->AddComponent<PlayerIkUiArrow>();
    // Three empty children stand for the pieces that make up the arrow.
    for (int i = 0; i < 3; ++i) GameObject::Create("Segment" + std::to_string(i), arrowObject->transform());
  }

  // An enemy 1.2 units in front of the fighter (and 1.5 further for each earlier one), facing it; its right
  // hand attacks and its left hand is a shield.
  Enemy* BuildEnemy(int index, float slow = 0.01f, float slowFrame = 0.f) {
    GameObject* root = GameObject::Create("Enemy" + std::to_string(index), levelObject->transform());
    // Index 0 stands at z = 1.2, index 1 at 2.7 and index 2 at 4.2.
    root->transform()->SetPosition({0.f, 0.f, 1.2f + 1.5f * static_cast<float>(index)});
    root->transform()->SetRotation(platform::math::LookRotation({0.f, 0.f, -1.f}));
    // A local rig; the member `rig` stays the fighter's, so Bone() does not reach the enemies.
    GameObject* enemyRig = test::MakeHumanoidRig("Rig");
    enemyRig->transform()->SetParent(root->transform(), false);
    enemyRig->AddComponent<platform::Animator>();
    for (const char* bone : {"Hips", "Head", "LeftHand", "RightHand"}) {
      GameObject* go = enemyRig->transform()->Find(BonePath(bone))->gameObject();
      go->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
      go->AddComponent<platform::BoxCollider>()->SetSize(glm::vec3(0.1f));
    }
    // The tags are set before the Enemy component is added, so they are already there when the
    // level start looks at the bodies.
    enemyRig->transform()->Find(BonePath("RightHand"))->gameObject()->SetTag("EnemyAttack");
    enemyRig->transform()->Find(BonePath("LeftHand"))->gameObject()->SetTag("EnemyShield");
    auto* enemy = AddConfigured<Enemy>(
        root, "Enemy",
        {{"_animation", "Rig"}, {"_slow", slow}, {"_slowFrame", slowFrame}, {"_weakPointType", "Head"}},
        root);
    // Kept in order of creation, so for enemies made by Build() enemyList[i] is the one named
    // "Enemy" followed by i.
    enemyList.push_back(enemy);
    return enemy;
  }

  // The path of a bone of the test rig below its root.
  static std::string BonePath(const std::string& bone) {
    // Transform::Find() is given a full path here, so a bone deep in the rig needs its whole chain
    // of parents. If the test rig's hierarchy changes, this table has to change with it.
    static const std::pair<const char*, const char*> paths[] = {
        {"Hips", "Hips"},
        {"Head", "Hips/Spine/Chest/Neck/Head"},
        {"LeftHand", "Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand"},
        {"RightHand", "Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand"},
        {"LeftLowerArm", "Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm"},
        {"LeftFoot", "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot"},
        {"RightFoot", "Hips/RightUpperLeg/RightLowerLeg/RightFoot"}};
    for (auto [name, path] : paths) {
      if (bone == name) return path;
    }
    // A name outside the table is passed on unchanged, so a complete path can be given as well.
    return bone;
  }
  platform::Transform* Bone(const std::string& bone) const { return rig->transform()->Find(BonePath(bone)); }

  PlayerIkUi* Handle(PlayerIkType type) const {
    // Handle(), Target() and Limb() search the player's own lists, so they need a player made by
    // Build(), and they return null when no entry has the type. The pointers are borrowed from
    // those lists.
    for (const auto& ui : player->iKUis()) {
      if (ui->ikType() == type) return ui.get();
    }
    return nullptr;
  }
  PlayerIkTransform* Target(PlayerIkType type) const {
    for (const auto& target : player->ikTransforms()) {
      if (target->ikType() == type) return target.get();
    }
    return nullptr;
  }
  PlayerIkCollider* Limb(PlayerIkType type) const {
    for (const auto& limb : player->ikColliders()) {
      if (limb->ikType == type) return limb.get();
    }
    return nullptr;
  }

  // Runs the level's life the way the game's managers do: the level routine in the frame update, the
  // level's late update after animation.
  class Driver final : public platform::Component {
   public:
    void Update() override {
      // `running` holds the result of the latest step and turns false when the level routine has
      // ended, which lets a test wait for the end.
      if (runner) running = runner->MoveNext();
    }
    void LateUpdate() override {
      // The late update goes on whether or not the routine is still running.
      if (fight && fight->level) fight->level->ManualLateUpdate(*fight->data);
    }
    FightTest* fight = nullptr;
    std::unique_ptr<ManualCoroutine> runner;
    bool running = false;
  };

  // Starts the level's routine (its first step runs now) and the driver of the following frames.
  void StartLevel() {
    driver = GameObject::Create("Driver")->AddComponent<Driver>();
    driver->fight = this;
    // The `true` takes the routine's first step during this construction, so a test can check its
    // effects before running any frame.
    driver->runner = std::make_unique<ManualCoroutine>(level->CoStartLevel(*data), true);
    driver->running = true;
  }

  test::TempDir dir;
  test::LogCapture log;
  // Owns the state tree; the level gets a raw pointer to it in Build().
  std::unique_ptr<Data> data;
  // The pointers from here on are null until Build() has run, except `driver`, which StartLevel()
  // sets. The scene owns the objects behind them.
  GameObject* levelObject = nullptr;
  Level* level = nullptr;
  platform::Camera* camera = nullptr;
  CameraManager* cameraManager = nullptr;
  GameObject* fighter = nullptr;
  GameObject* rig = nullptr;
  Player* player = nullptr;
  GameObject* pressArea = nullptr;
  DfButton* button = nullptr;
  PlayerIkUiArrow* arrow = nullptr;
  std::vector<Enemy*> enemyList;
  Driver* driver = nullptr;
};

}  // namespace fight
