// One posed mannequin on a shadowed ground at the phone's full resolution (1080 x 2340): the main thread's
// time per frame (the frame's calls, the device left to finish after the clock stops), the whole frame with
// the device's work, and the triangles each pass draws for the mannequin.
//
//   build/release/bench/mannequin/bench_mannequin

#include <GLES3/gl3.h>

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/models/Mannequin.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "platform/window/Window.h"

namespace {

using namespace platform;
using B = HumanBodyBones;

// Builds a small scene around one mannequin, draws it a few times untimed, then clocks frame after
// frame. Each timed frame yields two readings: the time until the frame call returns, which
// becomes the benchmark's own time, and the time until the device is idle, which is averaged into
// a counter. The triangle counts come from the meshes once, before any frame runs, so they don't
// depend on what the renderer does with them.
constexpr int kWidth = 1080;
constexpr int kHeight = 2340;

// A guard with bent knees and elbows, as the fight shows it.
GameObject* PosedMannequin() {
  auto* root = Resources::Load<Template>("Models/Mannequin")->Instantiate();
  Animator* a = root->GetComponent<Animator>();
  // The pose is set by hand on the bones, so the animator is switched off first and should not
  // drive them during the frames.
  a->SetEnabled(false);
  a->GetBoneTransform(B::Spine)->SetLocalRotation(math::Euler(10.f, 0.f, 0.f));
  // One pass per side, with the sign mirroring the arms: the left upper arm gets Euler(0, 30, -70)
  // and the right one Euler(0, -30, 70). The legs bend about x alone, so both sides share the same
  // angles.
  for (float sign : {-1.f, 1.f}) {
    const bool left = sign < 0.f;
    a->GetBoneTransform(left ? B::LeftUpperArm : B::RightUpperArm)
        ->SetLocalRotation(math::Euler(0.f, sign * -30.f, sign * 70.f));
    a->GetBoneTransform(left ? B::LeftLowerArm : B::RightLowerArm)
        ->SetLocalRotation(math::Euler(0.f, sign * -120.f, 0.f));
    a->GetBoneTransform(left ? B::LeftUpperLeg : B::RightUpperLeg)
        ->SetLocalRotation(math::Euler(-30.f, 0.f, 0.f));
    a->GetBoneTransform(left ? B::LeftLowerLeg : B::RightLowerLeg)
        ->SetLocalRotation(math::Euler(50.f, 0.f, 0.f));
  }
  return root;
}

// Triangles the mannequin hands the main pass and the shadow pass.
std::pair<std::size_t, std::size_t> Triangles(GameObject* root) {
  std::size_t main = 0;
  std::size_t shadow = 0;
  for (const SkinnedMeshRenderer* r : root->GetComponentsInChildren<SkinnedMeshRenderer>()) {
    // Three indices make a triangle, so this holds for plain triangle lists only.
    main += r->sharedMesh()->indexCount() / 3;
    // A renderer without a shadow mesh of its own is counted with its full mesh; one that casts no
    // shadow adds to the main pass alone.
    if (r->castShadows()) shadow += (r->shadowMesh() ? r->shadowMesh() : r->sharedMesh())->indexCount() / 3;
  }
  return {main, shadow};
}

void BM_OneMannequin(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Screen::SetDevice(kWidth, kHeight, 400.f);
  Screen::SetResolution(kWidth, kHeight, true);
  auto quality = std::make_shared<RenderQuality>();
  quality->SetMainLightShadowmapResolution(2048);
  RenderQuality::SetActive(quality);
  WindowSettings settings;
  settings.offscreen = true;
  settings.width = kWidth;
  settings.height = kHeight;
  std::string error;
  std::shared_ptr<Window> window = Window::Open(settings, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    // The inner block ends the application's life while the local window pointer still holds the
    // window.
    Application app;
    app.SetFixedFrameDelta(1.f / 60.f);
    app.AddSystem<RenderSystem>(window);
    RegisterRenderTypes();
    RegisterAnimationTypes();
    RegisterMannequin();
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->gameObject()->SetTag("MainCamera");
    camera->transform()->SetPositionAndRotation({0.f, 1.4f, -3.2f}, math::Euler(8.f, 0.f, 0.f));
    GameObject::Create("Light")->AddComponent<Light>()->transform()->SetRotation(
        math::Euler(50.f, -30.f, 0.f));
    auto* ground = GameObject::Create("Ground");
    ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(30.f, 30.f, 10));
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
    // The types and the mannequin are registered above, before the template is loaded here, and
    // the mannequin joins the scene before the warm-up frames.
    const auto [main, shadow] = Triangles(PosedMannequin());
    for (int i = 0; i < 3; ++i) app.Frame();  // shaders, uploads
    // Drains the warm-up's device work so that it can't spill into the first timed frame.
    glFinish();
    double whole = 0.0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      app.Frame();
      const auto called = std::chrono::steady_clock::now();
      glFinish();
      const auto done = std::chrono::steady_clock::now();
      // Manual time is given in seconds, while the sum below is in milliseconds: a call returning
      // after 2 ms with the device done at 9 ms reports 0.002 and adds 9.
      state.SetIterationTime(std::chrono::duration<double>(called - start).count());
      whole += std::chrono::duration<double, std::milli>(done - start).count();
    }
    state.counters["whole_ms"] = whole / static_cast<double>(state.iterations());
    state.counters["main_tris"] = static_cast<double>(main);
    state.counters["shadow_tris"] = static_cast<double>(shadow);
  }
}
BENCHMARK(BM_OneMannequin)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
