/*
 * Builds object trees from JSON files written to a temporary content folder and checks the result
 * field by field. The fixture registers the component and enum names and points Resources at the
 * folder before a test writes or loads anything. Resources::Load parses a file into a Template,
 * and Instantiate turns that into objects, resolves their references and only then wakes them.
 * Malformed JSON already fails in the load, with a log line; well-formed JSON with wrong content
 * loads and makes Instantiate throw ContentError.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

// Content gives the value by the name registered in SetUp, such as "Right"; a number too large for
// the enumeration is refused.
enum class Side { Left, Right };

// A plain struct with its own Describe, so a component can hold it as a field and have it filled
// from a nested JSON object.
struct Settings {
  float speed = 0.f;
  std::vector<std::string> tags;
  static void Describe(FieldSet<Settings>& f) {
    f.Field("speed", &Settings::speed).Field("tags", &Settings::tags);
  }
};

// Has one field for each kind of value under test: integer, enumeration, single reference, list of
// references, nested struct and template asset. The flag targetAtAwake is left out of Describe
// because Awake sets it, not the content.
class Probe : public Component {
 public:
  static void Describe(FieldSet<Probe>& f) {
    f.Field("count", &Probe::count)
        .Field("side", &Probe::side)
        .Field("target", &Probe::target)
        .Field("targets", &Probe::targets)
        .Field("settings", &Probe::settings)
        .Field("data", &Probe::data);
  }
  // The flag stays false both when the target is unresolved and when Awake never runs; the second
  // case is how the test below recognises an inactive object.
  void Awake() override { targetAtAwake = target.get() != nullptr; }

  int count = 0;
  Side side = Side::Left;
  Ref<Transform> target;
  std::vector<Ref<GameObject>> targets;
  Settings settings;
  std::shared_ptr<Template> data;
  bool targetAtAwake = false;
};

class TemplateTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The "type" strings in the JSON are looked up by this name, so registration has to come
    // before any Instantiate.
    ComponentRegistry::Register<Probe>("Probe");
    RegisterEnumNames<Side>({{"Left", Side::Left}, {"Right", Side::Right}});
    Resources::SetContentRoot(content.path());
  }
  void TearDown() override {
    // The root is shared by all of Resources, so it is cleared before the fixture and its folder
    // go away.
    Resources::SetContentRoot({});
    SceneTest::TearDown();
  }
  test::TempDir content;
};

TEST_F(TemplateTest, BuildsTreeWithFieldsReferencesAndNestedOverrides) {
  // "Hips" is looked up from the template's root, Enemy, not from Head, which holds the component.
  content.Write("Prefabs/Enemy.json", R"({
    "name": "Enemy", "tag": "Enemy", "layer": 8,
    "children": [ { "name": "Hips", "children": [ { "name": "Head",
      "components": [ { "type": "Probe", "count": 1, "target": "Hips" } ] } ] } ]
  })");
  // Paths here start at Level: "Enemy/Hips/Head" crosses into the nested template and "." is Level
  // itself. The override key "Hips/Head" instead starts at the nested Enemy. It raises Head's
  // count from 1 to 7 and adds Sword, whose target "Enemy" is again looked up from Level because
  // the text belongs to this file.
  content.Write("Levels/A/Level.json", R"({
    "name": "Level",
    "transform": { "position": [1, 0, 0], "rotation": [0, 90, 0], "scale": 2 },
    "components": [ { "type": "Probe", "count": 3, "side": "Right", "target": "Enemy/Hips/Head",
                      "targets": ["Enemy", "."], "settings": { "speed": 1.5, "tags": ["a", "b"] },
                      "data": "Prefabs/Enemy" } ],
    "children": [ { "template": "Prefabs/Enemy", "active": false,
                    "transform": { "position": [0, 0, 5] },
                    "overrides": { "Hips/Head": { "components": { "Probe": { "count": 7 } },
                                                  "children": [ { "name": "Sword",
                                                    "components": [ { "type": "Probe", "target": "Enemy" } ] } ] } } } ]
  })");
  GameObject* parent = GameObject::Create("parent");
  // The offset tells the two ways of attaching apart: keeping the local position leaves (1, 0, 0),
  // whereas keeping the world position would give (1, -10, 0).
  parent->transform()->SetPosition({0, 10, 0});
  auto level = Resources::Load<Template>("Levels/A/Level");
  ASSERT_TRUE(level);
  GameObject* root = level->Instantiate(parent->transform());

  ASSERT_EQ(root->transform()->parent(), parent->transform());
  EXPECT_EQ(root->transform()->localPosition(), glm::vec3(1, 0, 0))
      << "local placement is kept under the parent";
  EXPECT_FLOAT_EQ(root->transform()->localScale().x, 2.f);
  auto* probe = root->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, 3);
  EXPECT_EQ(probe->side, Side::Right);
  EXPECT_FLOAT_EQ(probe->settings.speed, 1.5f);
  EXPECT_EQ(probe->settings.tags, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(probe->target);
  EXPECT_EQ(probe->target->gameObject()->name(), "Head");
  ASSERT_EQ(probe->targets.size(), 2u);
  EXPECT_EQ(probe->targets[1].get(), root);
  EXPECT_TRUE(probe->targetAtAwake) << "references are resolved before any Awake";
  // Compares pointers: the field and a direct load share one cached asset.
  EXPECT_EQ(probe->data, Resources::Load<Template>("Prefabs/Enemy"));

  // The child entry in Level gives no name, so the object carries the one from Enemy.json.
  Transform* enemy = root->transform()->Find("Enemy");
  ASSERT_NE(enemy, nullptr);
  EXPECT_FALSE(enemy->gameObject()->activeSelf());
  EXPECT_EQ(enemy->gameObject()->tag(), "Enemy");
  EXPECT_EQ(enemy->localPosition(), glm::vec3(0, 0, 5));
  auto* head = enemy->Find("Hips/Head")->gameObject()->GetComponent<Probe>();
  EXPECT_EQ(head->count, 7) << "the override wins";
  EXPECT_EQ(head->target->gameObject()->name(), "Hips")
      << "nested references are relative to the nested root";
  EXPECT_FALSE(head->targetAtAwake) << "inactive objects are not awoken";
  Transform* sword = enemy->Find("Hips/Head/Sword");
  ASSERT_NE(sword, nullptr) << "an override adds children below the object it names";
  EXPECT_EQ(sword->gameObject()->GetComponent<Probe>()->target.get(), enemy)
      << "an added child's references are relative to the outer root";
}

TEST_F(TemplateTest, ContentErrorsNameFileAndPathAndLeaveNothingBehind) {
  // The expected text is matched as a part of the message, so a case may give just the piece that
  // matters.
  struct Case {
    std::string json;
    std::string expected;
  };
  // A chain of children far deeper than any real hierarchy; without a limit it overflows the stack.
  auto chain = [](int depth) {
    // chain(1) yields {"children": [{}]}: the depth counts levels below the root, and the
    // innermost object has no children key.
    std::string json;
    for (int i = 0; i < depth; ++i) json += R"({"children": [)";
    json += "{}";
    for (int i = 0; i < depth; ++i) json += "]}";
    return json;
  };
  // The error names the children key of the object at level 64, the first one that may not have
  // any. chain(64) ends in an empty object at that level and so still passes.
  std::string tooDeepPath = "Bad.json: ";
  for (int i = 0; i < 64; ++i) tooDeepPath += "/children/0";
  tooDeepPath += "/children: children nest deeper than 64 levels";
  // The template case names its own file and would recurse without end. The two large numbers are
  // 2^64 - 1 and 2^32; cut to 32 bits, the latter would become 0 and pass for Left.
  const Case cases[] = {
      {R"({"components": [ { "type": "Nope" } ]})",
       "Bad.json: /components/0/type: unknown component type \"Nope\""},
      {R"({"components": [ { "type": "Probe", "count": "x" } ]})",
       "Bad.json: /components/0/count: expected an integer"},
      {R"({"children": [ {"name": "a", "components": [ { "type": "Probe", "target": "missing" } ]} ]})",
       "Bad.json: /children/0/components/0/target: no object at \"missing\""},
      {R"({"components": [ { "type": "Probe", "speling": 1 } ]})",
       "Bad.json: /components/0/speling: unknown field"},
      {R"({"children": [ { "template": "Bad" } ]})", "templates nest too deep"},
      {R"({"transform": { "position": [1, 2] }})",
       "Bad.json: /transform/position: expected an array of 3 numbers"},
      // Numbers outside the field's type are refused before any conversion.
      {R"({"components": [ { "type": "Probe", "count": 18446744073709551615 } ]})",
       "Bad.json: /components/0/count: integer out of range"},
      {R"({"components": [ { "type": "Probe", "side": 4294967296 } ]})",
       "Bad.json: /components/0/side: enumeration value out of range"},
      {chain(100000), tooDeepPath},
  };
  for (const auto& c : cases) {
    content.Write("Bad.json", c.json);
    // Every case reuses the same path, so the cached template of the previous one has to be
    // dropped before loading.
    Resources::UnloadAll();
    auto bad = Resources::Load<Template>("Bad");
    ASSERT_TRUE(bad);
    // No frame runs between this count and the one after the throw, so a half-built tree must be
    // removed at once, not at the end of a frame.
    const std::size_t before = app->scene().objectCount();
    try {
      bad->Instantiate();
      // Reached only if nothing was thrown. The text is cut to 200 characters because the deep
      // chain is over a megabyte long.
      ADD_FAILURE() << "no error for " << c.json.substr(0, 200);
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(app->scene().objectCount(), before) << c.json.substr(0, 200);
  }

  content.Write("Deep.json", chain(64));
  auto deep = Resources::Load<Template>("Deep");
  ASSERT_TRUE(deep);
  EXPECT_NO_THROW(deep->Instantiate()) << "64 levels of children are allowed";

  test::LogCapture log;
  // Text that is not JSON, and a number beyond any double, are both named by the file.
  for (const std::string broken : {"{ not json", R"({"scale": 1e400})"}) {
    content.Write("Broken.json", broken);
    Resources::UnloadAll();
    // Both texts produce the same message, so an old line would satisfy the second check.
    log.Clear();
    EXPECT_FALSE(Resources::Load("Broken")) << broken;
    EXPECT_TRUE(log.Contains("Broken.json: /: is not valid JSON")) << broken;
  }
  EXPECT_FALSE(Resources::Load("../outside")) << "resource paths stay inside the content folder";
}

TEST_F(TemplateTest, AsyncLoadHandsTheAssetOverOnTheMainThread) {
  content.Write("Prefabs/Thing.json", R"({"name": "Thing"})");
  auto request = Resources::LoadAsync("Prefabs/Thing");
  auto missing = Resources::LoadAsync("Prefabs/Missing");
  // Completes both requests before the checks. Done means finished, not found: the missing file's
  // request is done too, but with a null asset.
  Resources::FinishAsyncLoads();
  EXPECT_TRUE(request->isDone());
  ASSERT_TRUE(request->As<Template>());
  EXPECT_EQ(request->asset()->name(), "Thing");
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->asset());
}

}  // namespace
