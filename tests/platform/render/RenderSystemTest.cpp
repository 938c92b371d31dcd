#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/render/Overlay.h"
#include "platform/render/Renderer.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

bool Near(glm::u8vec4 a, glm::u8vec4 b, int tolerance = 3) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  }
  return true;
}

using RenderTest = RenderFixture;

TEST_F(RenderTest, BoxLandsWhereTheCameraProjectsIt) {
  const glm::vec3 centre{1.f, 2.f, 3.f};
  Box(centre, glm::vec3(0.6f), Colour({1.f, 0.f, 0.f, 1.f}));
  auto image = Frame();
  ASSERT_TRUE(image);
  const glm::ivec2 p = At(camera->WorldToScreenPoint(centre));
  ASSERT_GT(p.x, kWidth / 2);  // right of centre and above it, as +X and +Y say
  ASSERT_GT(p.y, kHeight / 2);
  EXPECT_EQ(image->GetPixel(p.x, p.y), glm::u8vec4(255, 0, 0, 255));
  // The box's silhouette ends where its corners project.
  const glm::ivec2 right = At(camera->WorldToScreenPoint(centre + glm::vec3(0.3f, 0.f, -0.3f)));
  EXPECT_EQ(image->GetPixel(right.x + 2, p.y), glm::u8vec4(0, 0, 255, 255));
  EXPECT_EQ(image->GetPixel(right.x - 2, p.y), glm::u8vec4(255, 0, 0, 255));
  EXPECT_EQ(image->GetPixel(5, 5), glm::u8vec4(0, 0, 255, 255));
  EXPECT_GT(render->stats().drawCalls, 0);
}

class BackgroundRenderTest : public RenderFixture {
 protected:
  void SetUp() override {
    // No cap known yet: the one read below can only come from the device still being opened.
    RenderQuality::SetDeviceShadowmapCap(0);
    Start(true);
  }
};

// The device's cap can be asked for while the worker still holds the context (the resolution scaler does
// so while content loads); the first frame then takes the context over and draws as usual.
TEST_F(BackgroundRenderTest, TheCapIsKnownBeforeTheFirstFrameTakesTheContextOver) {
  ASSERT_TRUE(window->contextPending());
  const bool software = RenderSystem::IsSoftwareRenderer(window->renderer());
  EXPECT_EQ(RenderQuality::deviceShadowmapCap(), software ? RenderSystem::kSoftwareShadowmapCap : 0);
  EXPECT_TRUE(window->contextPending());

  Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({1.f, 0.f, 0.f, 1.f}));
  auto image = Frame();
  EXPECT_FALSE(window->contextPending());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetPixel(kWidth / 2, kHeight / 2), glm::u8vec4(255, 0, 0, 255));
  EXPECT_EQ(image->GetPixel(5, 5), glm::u8vec4(0, 0, 255, 255));
}

// The programs built on the context that shares the window's draw what the window's own would: a frame
// with every variant a first frame uses (the shadow pass and lit surfaces, each skinned or not, the sky
// and the overlay) is the same, pixel for pixel, started either way.
TEST_F(BackgroundRenderTest, ProgramsBuiltAlongsideDrawAsTheWindowsOwn) {
  const Texture white(1, 1, glm::u8vec4(255));
  const int overlay = Overlay::AddPass([&](OverlayBatch& batch) {
    batch.DrawQuad(&white, Rect(4, 4, 20, 10), Rect(0, 0, 1, 1), {0, 1, 0, 0.5f});
  });
  const auto draw = [&] {
    auto* light = GameObject::Create("Light")->AddComponent<Light>();
    light->transform()->SetRotation(math::Euler(60.f, 30.f, 0.f));
    light->SetShadowStrength(1.f);
    camera->SetClearFlags(CameraClearFlags::Skybox);
    camera->transform()->SetPositionAndRotation({0.f, 3.f, -6.f}, math::Euler(20.f, 0.f, 0.f));
    auto* ground = GameObject::Create("Ground");
    ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(8.f, 8.f, 1));
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Colour({0.5f, 0.5f, 0.5f, 1.f}, true));
    Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({0.8f, 0.2f, 0.2f, 1.f}, true));
    auto mesh = Mesh::CreateBox(glm::vec3(0.6f));
    std::vector<BoneWeight> weights(static_cast<std::size_t>(mesh->vertexCount()));
    for (auto& w : weights) w.weight = {1.f, 0.f, 0.f, 0.f};
    mesh->SetBoneWeights(std::move(weights));
    const glm::mat4 bind(1.f);
    mesh->SetBindposes(std::span<const glm::mat4>(&bind, 1));
    auto* bone = GameObject::Create("Bone");
    bone->transform()->SetPosition({1.5f, 1.f, 0.f});
    auto* skinned = GameObject::Create("Body")->AddComponent<SkinnedMeshRenderer>();
    skinned->SetSharedMesh(mesh);
    skinned->SetBones({bone->transform()});
    skinned->SetSharedMaterial(Colour({0.2f, 0.8f, 0.2f, 1.f}, true));
    return Frame();
  };
  const auto alongside = draw();
  TearDown();
  Start(false);
  const auto own = draw();
  Overlay::RemovePass(overlay);
  ASSERT_TRUE(alongside && own);
  ASSERT_EQ(alongside->pixels(), own->pixels());
  EXPECT_GT(render->stats().shadowCasters, 1);
  EXPECT_GT(render->stats().overlayQuads, 0);
}

// The first frame's programs are kept as the driver's binaries and read back at the next start; a cache
// file that is damaged, cut short or made for other sources is refused, the program built again and the
// file replaced. Every start draws the same picture.
TEST_F(BackgroundRenderTest, CachedProgramsAreReadBackAndBadOnesRebuilt) {
  test::TempDir cache;
  RenderSystem::SetProgramCache(cache.path());
  const auto draw = [&] {
    auto* light = GameObject::Create("Light")->AddComponent<Light>();
    light->transform()->SetRotation(math::Euler(60.f, 30.f, 0.f));
    camera->SetClearFlags(CameraClearFlags::Skybox);
    Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({0.8f, 0.2f, 0.2f, 1.f}, true));
    auto image = Frame();
    window->AwaitSharedWork();  // the cache is written once the programs are handed over
    return image;
  };
  const auto restart = [&] {
    TearDown();
    Start(true);
  };
  const auto first = draw();
  ASSERT_TRUE(first);
  const std::filesystem::path lit = cache.path() / ("program-" + std::to_string(2 | 4) + ".bin");
  ASSERT_TRUE(std::filesystem::exists(lit));
  const std::string written = cache.Read(lit.filename().string());

  const struct {
    const char* what;
    std::function<std::string(std::string)> spoil;
  } cases[] = {{"intact", [](std::string entry) { return entry; }},
               {"cut short", [](std::string entry) { return entry.substr(0, entry.size() / 2); }},
               {"a byte of the binary changed",
                [](std::string entry) {
                  entry[entry.size() - 7] = static_cast<char>(entry[entry.size() - 7] ^ 0x5a);
                  return entry;
                }},
               {"other sources", [](std::string entry) {
                  entry[8] = static_cast<char>(entry[8] ^ 1);  // the hash, after the magic
                  return entry;
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cache.Write(lit.filename().string(), c.spoil(written));
    restart();
    test::LogCapture log;
    const auto again = draw();
    Log::DeliverPending();  // the builder's lines
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels(), first->pixels());
    const bool intact = std::string_view(c.what) == "intact";
    EXPECT_EQ(log.Contains("is stale or damaged"), !intact);
    EXPECT_EQ(cache.Read(lit.filename().string()).size(), written.size());
  }
  RenderSystem::SetProgramCache({});
}

// Programs prepared for a window that closed without drawing belong to its context: the next window's
// render system builds its own, even where the new window takes the old one's place in memory.
TEST_F(RenderTest, ProgramsOfAWindowClosedUndrawnAreNotTakenByTheNext) {
  TearDown();
  WindowSettings settings;
  settings.offscreen = true;
  settings.width = kWidth;
  settings.height = kHeight;
  std::string error;
  {
    auto undrawn = Window::OpenInBackground(settings, &RenderSystem::PrepareInBackground, error);
    ASSERT_TRUE(undrawn) << error;
    ASSERT_TRUE(undrawn->AwaitContext(error)) << error;
  }
  Start(false);
  // Drawn with prepared variants: a lit surface under a shadowing light, and the sky.
  auto* light = GameObject::Create("Light")->AddComponent<Light>();
  light->transform()->SetRotation(math::Euler(90.f, 0.f, 0.f));
  camera->SetClearFlags(CameraClearFlags::Skybox);
  Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({1.f, 0.f, 0.f, 1.f}, true));
  auto image = Frame();
  ASSERT_TRUE(image);
  const glm::u8vec4 box = image->GetPixel(kWidth / 2, kHeight / 2);
  EXPECT_GT(int(box.r), 2 * int(box.g) + 20) << int(box.r) << " " << int(box.g);
  EXPECT_NE(image->GetPixel(5, kHeight - 5), glm::u8vec4(0, 0, 0, 255));  // the sky, not the cleared black
}

// Only front faces are drawn: from inside a box nothing of it shows.
TEST_F(RenderTest, BackFacesAreCulled) {
  Box(camera->transform()->position(), glm::vec3(2.f), Colour({1.f, 0.f, 0.f, 1.f}));
  auto image = Frame();
  EXPECT_EQ(image->GetPixel(kWidth / 2, kHeight / 2), glm::u8vec4(0, 0, 255, 255));
}

// A light straight down on a lit ground seen from above and behind; the ground's colour at a point.
class ShadowTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    light = GameObject::Create("Light")->AddComponent<Light>();
    light->transform()->SetRotation(math::Euler(90.f, 0.f, 0.f));
    light->SetShadowStrength(1.f);
    camera->transform()->SetPositionAndRotation({0.f, 6.f, -6.f}, math::Euler(40.f, 0.f, 0.f));
    auto* ground = GameObject::Create("Ground");
    ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(20.f, 20.f, 1));
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Colour({0.5f, 0.5f, 0.5f, 1.f}, true));
  }
  int GroundRed(const Texture& image, const glm::vec3& point) const {
    const glm::ivec2 p = At(camera->WorldToScreenPoint(point));
    return image.GetPixel(p.x, p.y).r;
  }
  Light* light = nullptr;
};

TEST_F(ShadowTest, ShadowDarkensTheGroundUnderABox) {
  Box({0.f, 1.5f, 0.f}, glm::vec3(1.f), Colour({0.8f, 0.8f, 0.8f, 1.f}, true));

  auto image = Frame();
  // Under the box, seen below its front face; and open ground beside it.
  const glm::ivec2 under = At(camera->WorldToScreenPoint({0.f, 0.f, -0.25f}));
  const glm::ivec2 open = At(camera->WorldToScreenPoint({2.5f, 0.f, -0.25f}));
  const glm::u8vec4 shadowed = image->GetPixel(under.x, under.y);
  const glm::u8vec4 lit = image->GetPixel(open.x, open.y);
  EXPECT_LT(int(shadowed.r) + 40, int(lit.r)) << "shadow " << int(shadowed.r) << " lit " << int(lit.r);
  EXPECT_GT(render->stats().shadowCasters, 0);

  // Without shadows the same spot is as bright as the open ground.
  light->SetShadows(LightShadows::None);
  image = Frame();
  EXPECT_TRUE(Near(image->GetPixel(under.x, under.y), image->GetPixel(open.x, open.y), 2));
}

// The image takes the Screen resolution; the 3D target takes it times the render scale.
// The shadow pass skips faces turned from the light; a sheet that shows both faces casts from either.
TEST_F(ShadowTest, AnUpsideDownSheetCastsOnlyWhenItIsDoubleSided) {
  auto* sheet = GameObject::Create("Sheet");
  sheet->transform()->SetPositionAndRotation({0.f, 1.5f, 0.f}, math::Euler(180.f, 0.f, 0.f));
  sheet->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(1.5f, 1.5f, 1));
  auto material = Colour({0.8f, 0.8f, 0.8f, 1.f}, true);
  sheet->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  for (bool doubleSided : {false, true}) {
    material->SetDoubleSided(doubleSided);
    auto image = Frame();
    const int under = GroundRed(*image, {0.6f, 0.f, 0.6f});
    const int open = GroundRed(*image, {2.2f, 0.f, 0.6f});
    if (doubleSided) {
      EXPECT_LT(under + 40, open);
    } else {
      EXPECT_NEAR(under, open, 2);
    }
  }
}

// Draws a small box whose shadow mesh is a wide one.
class ShadowProxy final : public Renderer {
 public:
  std::shared_ptr<Mesh> mesh = Mesh::CreateBox(glm::vec3(0.2f));
  std::shared_ptr<Mesh> shadow = Mesh::CreateBox({3.f, 0.2f, 1.f});
  Bounds bounds() const override { return shadow->bounds().Transformed(transform()->localToWorldMatrix()); }
  void CollectDraws(const Camera&, std::vector<DrawItem>& out) override {
    DrawItem item = BaseItem();
    item.mesh = mesh.get();
    item.shadowMesh = shadow.get();
    item.material = MaterialFor(0);
    out.push_back(item);
  }
};

TEST_F(ShadowTest, TheShadowPassDrawsTheItemsShadowMesh) {
  auto* go = GameObject::Create("Proxy");
  go->transform()->SetPosition({0.f, 1.5f, 0.f});
  go->AddComponent<ShadowProxy>()->SetSharedMaterial(Colour({0.8f, 0.8f, 0.8f, 1.f}, true));
  auto image = Frame();
  // Far beside the small box, under the wide shadow mesh's end.
  EXPECT_LT(GroundRed(*image, {1.2f, 0.f, 0.f}) + 40, GroundRed(*image, {1.2f, 0.f, 2.5f}));
}

// Parts meeting at equal depth: whichever draws later wins the pixel, so the opaque order must not
// depend on where the allocator put the assets (it differs between a first start and a returning one).
TEST(OpaqueDrawOrder, FollowsTheOrderAssetsWereMadeNotTheirAddresses) {
  // The second slot of each pair is made first: addresses and creation order disagree.
  std::array<std::optional<Material>, 2> materials;
  materials[1].emplace();
  materials[0].emplace();
  std::array<std::optional<Mesh>, 2> meshes;
  meshes[1].emplace();
  meshes[0].emplace();
  std::array<DrawItem, 4> items{};
  const std::array<std::pair<int, int>, 4> use{{{0, 0}, {1, 0}, {1, 1}, {1, 1}}};  // material, mesh
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].material = &*materials[static_cast<std::size_t>(use[i].first)];
    items[i].mesh = &*meshes[static_cast<std::size_t>(use[i].second)];
  }
  std::vector<const DrawItem*> order{&items[0], &items[3], &items[2], &items[1]};
  std::sort(order.begin(), order.end(), OpaqueDrawsBefore);
  // Material 1 (made first) before material 0; in it mesh 1 before mesh 0; one group keeps its list order.
  EXPECT_EQ(order, (std::vector<const DrawItem*>{&items[2], &items[3], &items[1], &items[0]}));
  // A clone is a new asset and sorts after everything made before it.
  const auto clone = materials[1]->Clone();
  EXPECT_GT(clone->serial(), materials[0]->serial());
}

TEST(SoftwareRenderer, IsToldByTheRendererString) {
  for (const char* name :
       {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Google SwiftShader", "Software Rasterizer"})
    EXPECT_TRUE(RenderSystem::IsSoftwareRenderer(name)) << name;
  for (const char* name : {"Mali-G78", "Adreno (TM) 650", "Apple M1", ""})
    EXPECT_FALSE(RenderSystem::IsSoftwareRenderer(name)) << name;
}

TEST_F(ShadowTest, TheShadowMapKeepsWithinTheDevicesCap) {
  const std::int32_t cap = RenderQuality::deviceShadowmapCap();
  auto quality = std::make_shared<RenderQuality>();
  quality->SetMainLightShadowmapResolution(1024);
  RenderQuality::SetActive(quality);
  for (auto [deviceCap, size] : {std::pair{512, 512}, std::pair{0, 1024}, std::pair{2048, 1024}}) {
    RenderQuality::SetDeviceShadowmapCap(deviceCap);
    Frame();
    EXPECT_EQ(render->stats().shadowMapSize, size) << "cap " << deviceCap;
  }
  RenderQuality::SetDeviceShadowmapCap(cap);
}

TEST_F(RenderTest, TargetsFollowTheScreenResolutionAndRenderScale) {
  Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({1.f, 0.f, 0.f, 1.f}));
  Screen::SetResolution(60, 100, true);
  auto image = Frame();
  EXPECT_EQ(image->width(), 60);
  EXPECT_EQ(image->height(), 100);
  EXPECT_EQ(render->stats().sceneSize, glm::ivec2(60, 100));
  EXPECT_EQ(image->GetPixel(30, 50), glm::u8vec4(255, 0, 0, 255));

  auto quality = std::make_shared<RenderQuality>();
  quality->SetRenderScale(0.5f);
  quality->SetMsaaSampleCount(4);
  quality->SetMainLightShadowmapResolution(512);
  RenderQuality::SetActive(quality);
  image = Frame();
  EXPECT_EQ(render->stats().sceneSize, glm::ivec2(30, 50));
  EXPECT_EQ(render->stats().imageSize, glm::ivec2(60, 100));
  EXPECT_EQ(render->stats().shadowMapSize, 512);
  EXPECT_EQ(image->width(), 60);
  EXPECT_EQ(image->GetPixel(30, 50), glm::u8vec4(255, 0, 0, 255));
}

// With one sample every pixel is box or background; with MSAA the box's slanted edge blends.
TEST_F(RenderTest, MsaaOnAndOffBothRender) {
  auto* box = Box({0.f, 1.f, 0.f}, glm::vec3(1.5f), Colour({1.f, 0.f, 0.f, 1.f}));
  box->transform()->SetRotation(math::Euler(0.f, 0.f, 30.f));
  for (int samples : {1, 2, 4}) {
    auto quality = std::make_shared<RenderQuality>();
    quality->SetMsaaSampleCount(samples);
    RenderQuality::SetActive(quality);
    auto image = Frame();
    EXPECT_EQ(image->GetPixel(kWidth / 2, kHeight / 2), glm::u8vec4(255, 0, 0, 255)) << samples;
    int mixed = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const glm::u8vec4 c = image->GetPixel(x, y);
        if (c.r > 10 && c.r < 245) ++mixed;
      }
    }
    if (samples == 1) {
      EXPECT_EQ(mixed, 0);
    } else {
      EXPECT_GT(mixed, 20) << samples;
    }
    EXPECT_GE(render->stats().samples, samples == 1 ? 1 : 2);
  }
}

// Every vertex weighted to one bone follows that bone.
TEST_F(RenderTest, SkinnedMeshFollowsItsBone) {
  auto mesh = Mesh::CreateBox(glm::vec3(0.6f));
  std::vector<BoneWeight> weights(static_cast<std::size_t>(mesh->vertexCount()));
  for (auto& w : weights) w.weight = {1.f, 0.f, 0.f, 0.f};
  mesh->SetBoneWeights(std::move(weights));
  const glm::mat4 bind(1.f);  // the bone sits at the mesh's origin at bind time
  mesh->SetBindposes(std::span<const glm::mat4>(&bind, 1));
  auto* bone = GameObject::Create("Bone");
  auto* body = GameObject::Create("Body");
  auto* skinned = body->AddComponent<SkinnedMeshRenderer>();
  skinned->SetSharedMesh(mesh);
  skinned->SetBones({bone->transform()});
  skinned->SetSharedMaterial(Colour({0.f, 1.f, 0.f, 1.f}));

  bone->transform()->SetPosition({-1.f, 2.f, 2.f});
  auto image = Frame();
  glm::ivec2 p = At(camera->WorldToScreenPoint({-1.f, 2.f, 2.f}));
  EXPECT_EQ(image->GetPixel(p.x, p.y), glm::u8vec4(0, 255, 0, 255));

  bone->transform()->SetPositionAndRotation({1.f, 0.f, 2.f}, math::Euler(0.f, 45.f, 0.f));
  image = Frame();
  EXPECT_EQ(image->GetPixel(p.x, p.y), glm::u8vec4(0, 0, 255, 255));  // gone from the old place
  p = At(camera->WorldToScreenPoint({1.f, 0.f, 2.f}));
  EXPECT_EQ(image->GetPixel(p.x, p.y), glm::u8vec4(0, 255, 0, 255));
}

// Overlay quads land on the pixels they name, origin bottom left, blended over the scene.
TEST_F(RenderTest, OverlayDrawsInScreenPixelsOverTheScene) {
  Texture checker(2, 1);
  checker.SetPixel(0, 0, {255, 255, 255, 255});
  checker.SetPixel(1, 0, {0, 0, 0, 255});
  checker.SetFilterMode(FilterMode::Point);
  const int id = Overlay::AddPass([&](OverlayBatch& batch) {
    batch.DrawQuad(nullptr, Rect(10, 20, 30, 10), Rect(0, 0, 1, 1), {1.f, 1.f, 0.f, 1.f});
    batch.DrawQuad(nullptr, Rect(10, 20, 30, 10), Rect(0, 0, 1, 1), {1.f, 0.f, 0.f, 0.5f});  // half over it
    batch.DrawQuad(&checker, Rect(50, 100, 20, 10));
  });
  auto image = Frame();
  Overlay::RemovePass(id);
  EXPECT_TRUE(Near(image->GetPixel(12, 22), {255, 128, 0, 255}));
  EXPECT_EQ(image->GetPixel(9, 22), glm::u8vec4(0, 0, 255, 255));
  EXPECT_EQ(image->GetPixel(12, 31), glm::u8vec4(0, 0, 255, 255));       // above the 10-pixel height
  EXPECT_EQ(image->GetPixel(52, 105), glm::u8vec4(255, 255, 255, 255));  // left texel
  EXPECT_EQ(image->GetPixel(68, 105), glm::u8vec4(0, 0, 0, 255));        // right texel
}

TEST_F(RenderTest, ScreenshotOfTheRequestedFrameIsAValidPng) {
  Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({1.f, 0.f, 0.f, 1.f}));
  const auto file = std::filesystem::temp_directory_path() / "slowstrike_render_test_shot.png";
  std::filesystem::remove(file);
  render->RequestScreenshot(file, Time::frameCount() + 2);
  app->Frame();
  EXPECT_FALSE(std::filesystem::exists(file));
  app->Frame();
  EXPECT_TRUE(render->screenshotWritten());
  std::string error;
  auto shot = Texture::LoadFile(file, error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width(), kWidth);
  EXPECT_EQ(shot->height(), kHeight);
  EXPECT_EQ(shot->GetPixel(kWidth / 2, kHeight / 2), glm::u8vec4(255, 0, 0, 255));
  EXPECT_EQ(shot->GetPixel(0, 0), glm::u8vec4(0, 0, 255, 255));
  std::filesystem::remove(file);
}

// Frame 0 asks for the last frame, written at shutdown; a frame that never comes writes nothing and says so.
TEST_F(RenderTest, ScreenshotOfFrameZeroIsTheLastFrame) {
  auto* box = Box({0.f, 1.f, 0.f}, glm::vec3(1.f), Colour({1.f, 0.f, 0.f, 1.f}));
  const auto file = std::filesystem::temp_directory_path() / "slowstrike_render_test_last.png";
  std::filesystem::remove(file);
  render->RequestScreenshot(file, 0);
  app->Frame();
  box->GetComponent<MeshRenderer>()->SetSharedMaterial(Colour({0.f, 1.f, 0.f, 1.f}));
  app->Frame();
  EXPECT_FALSE(std::filesystem::exists(file));
  app.reset();
  std::string error;
  auto shot = Texture::LoadFile(file, error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->GetPixel(kWidth / 2, kHeight / 2), glm::u8vec4(0, 255, 0, 255));
  std::filesystem::remove(file);

  test::LogCapture log;
  app = std::make_unique<Application>();
  render = &app->AddSystem<RenderSystem>(window);
  render->RequestScreenshot(file, 50);
  app->Frame();
  app.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(log.HasError("frame 50 was never rendered"));
}

}  // namespace
