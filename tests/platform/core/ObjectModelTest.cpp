/*
 * Pins down the life of objects and components: when each hook runs, how active flags pass down
 * the hierarchy, when destruction takes effect, how lookups walk the tree and what an exception in
 * a hook does. Recorder components append their tag and hook name to one shared list, which the
 * fixture clears before each test and the tests clear again between steps. Calls such as SetActive
 * send their hooks at once, while Start, the updates and destruction wait for a frame, so the
 * tests look at the list both before and after running frames.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

std::vector<std::string> gCalls;

// The tag is read when a hook runs, so a line carries the name the component had at that moment.
class Recorder : public Component {
 public:
  std::string tagName = "r";
  void Awake() override { gCalls.push_back(tagName + ".Awake"); }
  void OnEnable() override { gCalls.push_back(tagName + ".OnEnable"); }
  void Start() override { gCalls.push_back(tagName + ".Start"); }
  void Update() override { gCalls.push_back(tagName + ".Update"); }
  void LateUpdate() override { gCalls.push_back(tagName + ".LateUpdate"); }
  void OnDisable() override { gCalls.push_back(tagName + ".OnDisable"); }
  void OnDestroy() override { gCalls.push_back(tagName + ".OnDestroy"); }
};

// Names the component only after AddComponent returns. On an active object Awake and OnEnable have
// already run by then and are listed under "r"; on an inactive one they come later and carry the
// given name.
Recorder* AddRecorder(GameObject* go, const std::string& name) {
  auto* r = go->AddComponent<Recorder>();
  r->tagName = name;
  return r;
}

class ObjectModelTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    gCalls.clear();
  }
};

TEST_F(ObjectModelTest, HooksRunInLifeOrderAndStartPrecedesTheFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  // Added with the object active: Awake and OnEnable at once (the name is set after, so it reads "r").
  AddRecorder(go, "a");
  Frames(1);
  EXPECT_EQ(gCalls,
            (std::vector<std::string>{"r.Awake", "r.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));

  gCalls.clear();
  // The object still gets its Update and LateUpdate in the frame that destroys it, and only then
  // OnDisable and OnDestroy.
  Destroy(go);
  EXPECT_TRUE(gCalls.empty()) << "destruction waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

// Adds a recorder to its own object in the middle of the update phase. The flag keeps it to one,
// as Update runs again in the next frame.
class Spawner : public Component {
 public:
  bool spawned = false;
  void Update() override {
    if (spawned) return;
    spawned = true;
    AddRecorder(gameObject(), "late");
  }
};

TEST_F(ObjectModelTest, AComponentAddedDuringUpdateStartsBeforeLateUpdateAndUpdatesNextFrame) {
  GameObject::Create("s")->AddComponent<Spawner>();
  Frames(1);
  // Start and LateUpdate come in the frame of the adding but Update does not, so a component can
  // see a LateUpdate before its first Update.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "late.Start", "late.LateUpdate"}));
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"late.Update", "late.LateUpdate"}));
}

TEST_F(ObjectModelTest, ActiveFlagsFollowTheHierarchy) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent->transform());
  AddRecorder(child, "c");
  Frames(1);
  gCalls.clear();

  // Only the parent's own flag changes. The child keeps its own but counts as inactive, and its
  // OnDisable arrives inside this call, before any frame runs.
  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable"}));
  Frames(1);
  EXPECT_EQ(gCalls.size(), 1u) << "no updates while inactive";

  gCalls.clear();
  parent->SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnEnable"})) << "Awake runs once only";

  // A component on an object that has never been active is awoken when it first becomes active.
  gCalls.clear();
  GameObject* dormant = GameObject::Create("dormant");
  dormant->SetActive(false);
  AddRecorder(dormant, "d");
  EXPECT_TRUE(gCalls.empty());
  // Awake was held back while the object was inactive, so it now runs before OnEnable, and both
  // carry the name "d".
  dormant->SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"d.Awake", "d.OnEnable"}));

  // Disabling a component keeps Awake state and stops its updates.
  gCalls.clear();
  child->GetComponent<Recorder>()->SetEnabled(false);
  Frames(1);
  // The dormant object's recorder became active after the last frame, so this is its first one and
  // its Start shows up here.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable", "d.Start", "d.Update", "d.LateUpdate"}));
}

TEST_F(ObjectModelTest, ReferencesReadEmptyOnceTheirObjectIsDestroyed) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent->transform());
  // One reference each to an object, a component and a transform. The last two belong to the
  // child, so they show that destroying a parent takes its whole subtree along.
  Ref<GameObject> parentRef(parent);
  Ref<Recorder> componentRef(AddRecorder(child, "c"));
  Ref<Transform> transformRef(child->transform());

  Destroy(parent);
  EXPECT_TRUE(parentRef) << "still there until the end of the frame";
  Frames(1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(componentRef);
  EXPECT_FALSE(transformRef);
  EXPECT_EQ(app->scene().objectCount(), 0u);

  // A destroyed component alone leaves its object alive.
  GameObject* keep = GameObject::Create("keep");
  Ref<Recorder> lone(AddRecorder(keep, "k"));
  Destroy(lone.get());
  Frames(1);
  EXPECT_FALSE(lone);
  // Calling through the raw pointer is allowed here because only the component was destroyed, not
  // its object.
  EXPECT_EQ(keep->GetComponent<Recorder>(), nullptr);
}

struct Marker : Component {
  int id = 0;
};

TEST_F(ObjectModelTest, LookupsWalkTheHierarchyInOrder) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", root->transform());
  GameObject* a1 = GameObject::Create("a1", a->transform());
  GameObject* b = GameObject::Create("b", root->transform());
  // The ids number the expected walk: root 0, a 1, a1 2, b 3. The markers are added in another
  // order, so the result cannot come from the order of adding.
  a1->AddComponent<Marker>()->id = 2;
  b->AddComponent<Marker>()->id = 3;
  a->AddComponent<Marker>()->id = 1;
  root->AddComponent<Marker>()->id = 0;

  std::vector<int> ids;
  for (Marker* m : root->GetComponentsInChildren<Marker>()) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3})) << "an object before its children, children in order";

  // Hides a and, through it, a1, which leaves ids 0 and 3. Passing true to the lookup brings the
  // inactive ones back.
  a->SetActive(false);
  ids.clear();
  for (Marker* m : root->GetComponentsInChildren<Marker>()) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<int>{0, 3}));
  ids.clear();
  for (Marker* m : root->GetComponentsInChildren<Marker>(true)) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));

  // The search begins at the object itself, so a1 finds its own marker and not the one on a.
  EXPECT_EQ(a1->GetComponentInParent<Marker>()->id, 2);
  // A transform's path starts below it and leaves out its own name, while the scene's path starts
  // with the root's name.
  EXPECT_EQ(root->transform()->Find("a/a1"), a1->transform());
  EXPECT_EQ(app->scene().Find("root/b"), b);
}

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};
class Counter : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

TEST_F(ObjectModelTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  test::LogCapture log;
  GameObject::Create("bad")->AddComponent<Thrower>();
  auto* counter = GameObject::Create("good")->AddComponent<Counter>();
  Frames(2);
  EXPECT_EQ(counter->updates, 2);
  int exceptions = 0;
  for (const auto& line : log.lines) {
    if (line.type != LogType::Exception) continue;
    ++exceptions;
    EXPECT_NE(line.message.find("boom"), std::string::npos);
    EXPECT_NE(line.message.find("'bad'"), std::string::npos);
    EXPECT_FALSE(line.stackTrace.empty());
  }
  // One exception for each of the two frames: a component that throws is not switched off and is
  // called again.
  EXPECT_EQ(exceptions, 2);
}

}  // namespace
