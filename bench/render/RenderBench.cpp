// Cost of one offscreen frame. BM_RenderFrame: the game's usual render resolution (675 x 1463), 60 lit,
// shadow-casting objects on a shadowed ground, and a 2D layer like the level screens (a full-screen panel,
// a header, a label and a button of glyph-sized quads from one atlas). BM_MannequinFrame: the phone's native
// 1080 x 2340 with one or four skinned mannequins on the level's ground under its light, the shadow map at
// the 4096 the resolution rule picks for that screen (the renderer may cap it).
//
//   build/release/bench/render/bench_render
//
// Each frame ends with glFinish, so "Time" is the whole frame, device work included; "CPU" is the main
// thread's own time (a software renderer rasterises on worker threads). Heap allocations are counted by the
// bench support's allocator hooks, every thread's, and apart the share called from our code.
// SLOWSTRIKE_BENCH_SHOT=file.png writes a picture of the scene.

#include <GLES3/gl3.h>

#include <string>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "platform/models/Mannequin.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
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

// Opens the offscreen window and runs `frames` of the scene `build` makes under the benchmark's clock.
template <class Build>
void RunFrames(benchmark::State& state, glm::ivec2 size, std::int32_t shadowMap, std::int32_t msaa,
               Build build) {
  Log::SetEchoToStderr(false);
  Screen::SetDevice(1080, 2340, 400.f);
  Screen::SetResolution(size.x, size.y, true);
  auto quality = std::make_shared<RenderQuality>();
  quality->SetMainLightShadowmapResolution(shadowMap);
  quality->SetMsaaSampleCount(msaa);
  RenderQuality::SetActive(quality);

  WindowSettings settings;
  settings.offscreen = true;
  settings.width = size.x;
  settings.height = size.y;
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
    const auto teardown = build();
    // SLOWSTRIKE_BENCH_SHOT=file.png keeps a picture of the benchmarked frame.
    if (const char* shot = std::getenv("SLOWSTRIKE_BENCH_SHOT")) render.RequestScreenshot(shot, 2);
    for (int i = 0; i < 3; ++i) app.Frame();  // shaders, uploads
    glFinish();
    const bench::AllocationCount before = bench::AllocationsByCaller();
    for (auto _ : state) {
      app.Frame();
      glFinish();
    }
    const bench::AllocationCount made = bench::AllocationsByCaller() - before;
    const auto perFrame = [&](std::uint64_t count) {
      return benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
    };
    state.counters["allocs/frame"] = perFrame(made.total());
    state.counters["ours/frame"] = perFrame(made.ours);
    state.counters["draws"] = render.stats().drawCalls;
    state.counters["casters"] = render.stats().shadowCasters;
    state.counters["shadowmap"] = render.stats().shadowMapSize;
    state.counters["grade"] = render.stats().slowMotionGrade;
    teardown();
  }
  Time::SetTimeScale(1.f);
}

void BM_RenderFrame(benchmark::State& state) {
  Texture atlas(512, 512, glm::u8vec4(255));
  RunFrames(state, {675, 1463}, 2048, static_cast<std::int32_t>(state.range(0)), [&] {
    BuildScene();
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
    return [pass] { Overlay::RemovePass(pass); };
  });
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(4)->ArgName("msaa")->Unit(benchmark::kMillisecond)->UseRealTime();

// The fight as the level frames it: the camera behind the fighter, the level's light and 40 m ground.
void BM_MannequinFrame(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  RunFrames(state, {1080, 2340}, 4096, 1, [&] {
    RegisterRenderTypes();
    RegisterAnimationTypes();
    RegisterMannequin();
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->gameObject()->SetTag("MainCamera");
    camera->SetNearClipPlane(0.1f);
    camera->SetFarClipPlane(200.f);
    camera->SetClearFlags(CameraClearFlags::Skybox);
    camera->transform()->SetPositionAndRotation({0.f, 1.5f, -4.f}, math::Euler(8.f, 0.f, 0.f));
    auto* light = GameObject::Create("Light")->AddComponent<Light>();
    light->transform()->SetRotation(math::Euler(50.f, -35.f, 0.f));
    light->SetIntensity(1.1f);
    auto* ground = GameObject::Create("Ground");
    ground->transform()->SetLocalScale({4.f, 1.f, 4.f});
    ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane());
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.6f, 0.6f, 0.65f, 1.f}));
    const auto mannequin = MakeMannequinTemplate({}, "Models/BenchMannequin");
    for (int i = 0; i < count; ++i) {
      GameObject* m = mannequin->Instantiate();
      const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * 1.1f;
      m->transform()->SetPositionAndRotation({x, 0.f, 1.5f * static_cast<float>(i % 2)},
                                             math::Euler(0.f, 180.f + 25.f * static_cast<float>(i), 0.f));
    }
    // The IK moment's time scale puts the slow-motion grade on every pixel.
    Time::SetTimeScale(state.range(1) ? 1.f / 1200.f : 1.f);
    return [] {};
  });
}
BENCHMARK(BM_MannequinFrame)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->ArgNames({"mannequins", "slowmo"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
