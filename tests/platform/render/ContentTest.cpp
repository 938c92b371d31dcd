/*
 * Loads the shipped materials, quality presets and effects from the content folder, and feeds
 * inline JSON to FromJson and Template to see how good and bad fields come out. Each test gets its
 * own Application with the render types registered. The folder tests walk directories, so a new
 * JSON file there is covered without a change here, while minimum counts keep an empty folder from
 * passing. The failure cases expect a ContentError, and the material and preset ones also check
 * the file and JSON path it carries.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderTypes.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

class RenderContent : public testing::Test {
 protected:
  void SetUp() override { RegisterRenderTypes(); }
  Application app;
};

// Every material and quality preset we ship loads.
TEST_F(RenderContent, ShippedAssetsLoad) {
  // Listens from before the first load, so an error logged for any file in the loop is seen at the
  // end.
  test::LogCapture log;
  int loaded = 0;
  for (const char* folder : {"Materials", "Render"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Resources::contentRoot() / folder)) {
      if (entry.path().extension() != ".json") continue;
      // Resource paths carry no extension: Materials/Spark.json is loaded as Materials/Spark.
      const std::string path = std::string(folder) + "/" + entry.path().stem().string();
      EXPECT_TRUE(Resources::Load(path)) << path;
      ++loaded;
    }
  }
  EXPECT_GE(loaded, 6);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  auto quality = Resources::Load<RenderQuality>("Render/Quality2048");
  ASSERT_TRUE(quality);
  EXPECT_EQ(quality->mainLightShadowmapResolution(), 2048);
  auto spark = Resources::Load<Material>("Materials/Spark");
  ASSERT_TRUE(spark);
  EXPECT_EQ(spark->name(), "Spark");
  EXPECT_EQ(spark->renderMode(), RenderMode::Additive);
  ASSERT_TRUE(spark->mainTexture());
}

// Mistakes name the file and field; nothing crashes.
// A kill or a block instantiates an effect each time and the replay replays the kills in a loop: an effect
// that left an empty root behind would pile up objects for as long as the replay plays.
TEST_F(RenderContent, ShippedEffectsLeaveNothingBehindOnceTheirParticlesAreGone) {
  app.SetFixedFrameDelta(0.05f);
  int effects = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Resources::contentRoot() / "Effects")) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = "Effects/" + entry.path().stem().string();
    auto effect = Resources::Load<Template>(path);
    ASSERT_TRUE(effect) << path;
    Ref<GameObject> root = effect->Instantiate();
    ASSERT_TRUE(root) << path;
    ++effects;
    // root turns false once the object is destroyed, so a short effect ends the loop early and a
    // leftover one uses up all 100 frames.
    for (int frame = 0; frame < 100 && root; ++frame) app.Frame();  // 5 s, more than any effect lasts
    EXPECT_FALSE(root) << path << " is still there";
  }
  EXPECT_GE(effects, 2);
}

TEST_F(RenderContent, BadMaterialsAndPresetsAreReported) {
  const struct {
    const char* json;
    const char* field;
  } cases[] = {
      {R"({"$type": "Material", "colour": [1, 0, 0, 1]})", "/colour"},
      {R"({"$type": "Material", "color": "red"})", "/color"},
      {R"({"$type": "Material", "renderMode": "Glowing"})", "/renderMode"},
      {R"({"$type": "Material", "mainTexture": "Nowhere/none"})", "/mainTexture"},
      {R"({"$type": "RenderQuality", "msaaSampleCount": 3})", "/msaaSampleCount"},
      {R"({"$type": "RenderQuality", "mainLightShadowmapResolution": 0})", "/mainLightShadowmapResolution"},
      {R"({"$type": "RenderQuality", "renderScale": -1})", "/renderScale"},
  };
  test::LogCapture log;
  for (const auto& c : cases) {
    // Parsing stays outside the try: each snippet is valid JSON, and only what FromJson makes of
    // it is under test.
    const Json json = Json::parse(c.json);
    try {
      if (json["$type"] == "Material") {
        Material::FromJson(json, "Bad.json");
      } else {
        RenderQuality::FromJson(json, "Bad.json");
      }
      // Reached only when FromJson returns normally; it records the failure and the loop goes on
      // to the next case.
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "Bad.json");
      EXPECT_EQ(e.jsonPath(), c.field) << e.what();
    }
  }
  std::string error;
  const std::vector<std::uint8_t> notPng = {'n', 'o', 'p', 'e'};
  EXPECT_FALSE(Texture::Decode(notPng, error));
}

TEST_F(RenderContent, TemplatesSetRenderComponentFields) {
  const Json json = Json::parse(R"({
    "name": "Stage",
    "children": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": [{"type": "Camera", "fieldOfView": 35, "farClipPlane": 80, "clearFlags": "Depth"}]},
      {"name": "Floor",
       "components": [{"type": "MeshFilter", "mesh": "Meshes/Plane"},
                      {"type": "MeshRenderer", "materials": ["Materials/Ground"], "castShadows": false}]},
      {"name": "Blood",
       "components": [{"type": "ParticleSystem", "startSize": [0.1, 0.3], "looping": false,
                       "bursts": [{"time": 0, "count": [10, 20]}], "material": "Materials/Blood",
                       "stopAction": "Destroy"}]}
    ]})");
  Template stage(json, "Stage.json");
  GameObject* root = stage.Instantiate();
  ASSERT_TRUE(root);
  auto* camera = root->transform()->Find("Main Camera")->gameObject()->GetComponent<Camera>();
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 35.f);
  EXPECT_EQ(camera->clearFlags(), CameraClearFlags::Depth);
  EXPECT_EQ(Camera::main(), camera);
  auto* floor = root->transform()->Find("Floor")->gameObject();
  ASSERT_TRUE(floor->GetComponent<MeshFilter>()->sharedMesh());
  // 121 is 11 x 11 vertices, a grid of 10 cells a side, so the mesh path has led to real geometry.
  EXPECT_EQ(floor->GetComponent<MeshFilter>()->sharedMesh()->vertexCount(), 121);
  EXPECT_EQ(floor->GetComponent<MeshRenderer>()->sharedMaterial()->name(), "Ground");
  EXPECT_FALSE(floor->GetComponent<MeshRenderer>()->castShadows());
  auto* blood = root->transform()->Find("Blood")->gameObject()->GetComponent<ParticleSystem>();
  // No frame has run since Instantiate, so play has to begin during instantiation.
  EXPECT_TRUE(blood->isPlaying());

  test::LogCapture log;
  const Json bad = Json::parse(
      R"({"name": "X", "components": [{"type": "ParticleSystem", "bursts": [{"time": 0, "count": [5, 1]}]}]})");
  // A count is a [min, max] pair, and [5, 1] runs backwards. Construction and Instantiate sit in
  // one expression, so a throw from either one passes.
  EXPECT_THROW(Template(bad, "X.json").Instantiate(), ContentError);
}

}  // namespace
