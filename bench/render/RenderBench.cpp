// Cost of one offscreen frame at the game's usual render resolution (675 x 1463): 60 lit, shadow-casting
// objects on a shadowed ground, and a 2D layer like the level screens (a full-screen panel, a header, a
// label and a button of glyph-sized quads from one atlas).
//
//   build/release/bench/render/bench_render
//
// Each frame ends with glFinish, so the time is the whole frame, device work included. Heap allocations are
// counted by the bench support's operator new. SLOWSTRIKE_BENCH_SHOT=file.png writes a
// picture of the scene.

#include <GLES3/gl3.h>

#include <string>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

namespace {

using namespace platform;

std::shared_ptr<Material> Lit(const glm::vec4& colour) {
  auto m = std::make_shared<Material>();
  m->SetColor(colour);
  return m;
}

void BuildScene() {
  auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
  camera->gameObject()->SetTag("MainCamera");
  camera->transform()->SetPositionAndRotation({0.f, 3.f, -8.f}, math::Euler(15.f, 0.f, 0.f));
  auto* light = GameObject::Create("Light")->AddComponent<Light>();
  light->transform()->SetRotation(math::Euler(50.f, -30.f, 0.f));

  auto* ground = GameObject::Create("Ground");
  ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(30.f, 30.f, 10));
  ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.6f, 0.6f, 0.65f, 1.f}));

  // Sixty objects of the kinds a level shows: limbs (capsules), heads (spheres), props (boxes, cylinders).
  const std::shared_ptr<Mesh> meshes[] = {Mesh::CreateCapsule(0.12f, 0.6f), Mesh::CreateSphere(0.15f),
                                          Mesh::CreateBox({0.4f, 0.4f, 0.4f}),
                                          Mesh::CreateCylinder(0.2f, 0.8f)};
  const std::shared_ptr<Material> materials[] = {Lit({0.9f, 0.5f, 0.3f, 1.f}), Lit({0.3f, 0.5f, 0.9f, 1.f}),
                                                 Lit({0.8f, 0.8f, 0.8f, 1.f})};
  for (int i = 0; i < 60; ++i) {
    auto* go = GameObject::Create("Object " + std::to_string(i));
    const float x = static_cast<float>(i % 10) - 4.5f;
    const float z = static_cast<float>(i / 10) * 1.2f;
    go->transform()->SetPositionAndRotation({x * 0.8f, 0.5f + 0.3f * static_cast<float>(i % 3), z},
                                            math::Euler(0.f, static_cast<float>(i) * 17.f, 20.f));
    go->AddComponent<MeshFilter>()->SetSharedMesh(meshes[i % 4]);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[i % 3]);
  }
}

void BM_RenderFrame(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  const auto msaa = static_cast<std::int32_t>(state.range(0));
  Screen::SetDevice(1080, 2340, 400.f);
  Screen::SetResolution(675, 1463, true);
  auto quality = std::make_shared<RenderQuality>();
  quality->SetMainLightShadowmapResolution(2048);
  quality->SetMsaaSampleCount(msaa);
  RenderQuality::SetActive(quality);

  WindowSettings settings;
  settings.offscreen = true;
  settings.width = 675;
  settings.height = 1463;
  std::string error;
  std::shared_ptr<Window> window = Window::Open(settings, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    Application app;
    app.SetFixedFrameDelta(1.f / 60.f);
    auto& render = app.AddSystem<RenderSystem>(window);
    BuildScene();
    Texture atlas(512, 512, glm::u8vec4(255));
    const int pass = Overlay::AddPass([&](OverlayBatch& batch) {
      batch.DrawQuad(nullptr, Rect(0, 0, 675, 1463), Rect(0, 0, 1, 1), {0.f, 0.f, 0.f, 0.3f});     // dimmer
      batch.DrawQuad(nullptr, Rect(0, 1420, 675, 43), Rect(0, 0, 1, 1), {0.7f, 0.1f, 0.1f, 1.f});  // header
      for (int i = 0; i < 40; ++i) {  // label and button glyphs
        const float x = 150.f + static_cast<float>(i % 20) * 18.f;
        const float y = 1300.f - static_cast<float>(i / 20) * 300.f;
        batch.DrawQuad(&atlas, Rect(x, y, 16, 24),
                       Rect(static_cast<float>(i) / 64.f, 0.f, 1.f / 64.f, 0.05f));
      }
    });
    // SLOWSTRIKE_BENCH_SHOT=file.png keeps a picture of the benchmarked frame.
    if (const char* shot = std::getenv("SLOWSTRIKE_BENCH_SHOT")) render.RequestScreenshot(shot, 2);
    for (int i = 0; i < 3; ++i) app.Frame();  // shaders, uploads
    glFinish();
    const auto before = bench::Allocations();
    for (auto _ : state) {
      app.Frame();
      glFinish();
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                        static_cast<double>(state.iterations()));
    state.counters["draws"] = render.stats().drawCalls;
    state.counters["casters"] = render.stats().shadowCasters;
    Overlay::RemovePass(pass);
  }
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(4)->ArgName("msaa")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
