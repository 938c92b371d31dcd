// The UI's per-frame cost on the level screens ("Prefabs/Boot/Ui") over a fighter's handle canvas (a
// full-screen press area with six handles), on the game's usual render resolution (675 x 1463):
// - BM_EventFrame: three pointers (two fingers and the mouse's left button) dragging every frame: the input
//   state, the layout and the hit-tests and notifications of the event system;
// - BM_UiDraw: laying the canvases out and filling the overlay batch, as the overlay pass does.
//
//   build/release/bench/ui/bench_ui
//
// Heap allocations are counted by the benchmarks' counting operator new.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "input/DfButton.h"
#include "input/InputManager.h"
#include "input/InputTypes.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Overlay.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"
#include "presentation/PresentationTypes.h"
#include "presentation/UiManager.h"

namespace {

using namespace platform;

// The level screens and a handle canvas like a fighter's, in a fresh application.
struct Scene {
  Scene() {
    Log::SetEchoToStderr(false);
    Screen::SetDevice(1080, 2340, 400.f);
    Screen::SetResolution(675, 1463, true);
    app.SetFixedFrameDelta(1.f / 60.f);
    app.AddSystem<InputSystem>();
    ui = &app.AddSystem<UiSystem>();
    RegisterUiTypes();
    RegisterInputTypes();
    RegisterPresentationTypes();
    if (auto screens = Resources::Load<Template>("Prefabs/Boot/Ui")) screens->Instantiate();

    auto* handles = GameObject::Create("PlayerCanvas");
    handles->AddComponent<Canvas>();
    auto* area = GameObject::Create("PressArea", handles->transform());
    auto* rt = area->AddComponent<RectTransform>();
    rt->SetAnchorMin(glm::vec2(0.f));
    rt->SetAnchorMax(glm::vec2(1.f));
    rt->SetSizeDelta(glm::vec2(0.f));
    area->AddComponent<Image>()->SetColor(glm::vec4(0.f));
    area->AddComponent<DfButton>();
    const auto normal = Resources::Load<Sprite>("Sprites/player_ik_ui_normal");
    for (int i = 0; i < 6; ++i) {
      auto* handle = GameObject::Create("Handle", area->transform());
      auto* image = handle->AddComponent<Image>();
      image->SetSprite(normal);
      image->SetNativeSize();
      handle->transform()->SetLocalScale(glm::vec3(0.75f));
      handle->transform()->SetPosition(glm::vec3(200.f + 50.f * static_cast<float>(i), 700.f, 0.f));
    }
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    GameObject::Create("Input")->AddComponent<InputManager>()->Initialize(camera);
    for (int i = 0; i < 3; ++i) app.Frame();
  }
  Application app;
  UiSystem* ui = nullptr;
};

void BM_EventFrame(benchmark::State& state) {
  Scene scene;
  Input::InjectTouch(TouchPhase::Began, 0, {200.f, 400.f});
  Input::InjectTouch(TouchPhase::Began, 1, {450.f, 400.f});
  Input::InjectMouseButton(0, true, {300.f, 900.f});
  Input::BeginFrame();
  scene.ui->eventSystem().Process();
  float t = 0.f;
  auto frame = [&] {
    t += 1.f;
    const float wave = 40.f * static_cast<float>((static_cast<int>(t) % 20) - 10);
    Input::InjectTouch(TouchPhase::Moved, 0, {200.f + wave, 400.f});
    Input::InjectTouch(TouchPhase::Moved, 1, {450.f, 400.f + wave});
    Input::InjectMouseMove({300.f - wave, 900.f});
    Input::BeginFrame();
    scene.ui->eventSystem().Process();
  };
  for (int i = 0; i < 20; ++i) frame();  // every buffer at its working size
  const auto before = bench::Allocations();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(Input::touchCount());
  }
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                      static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EventFrame)->Unit(benchmark::kMicrosecond);

void BM_UiDraw(benchmark::State& state) {
  Scene scene;
  OverlayBatch batch;
  Overlay::Collect(batch, Screen::width(), Screen::height());
  const auto before = bench::Allocations();
  for (auto _ : state) {
    Overlay::Collect(batch, Screen::width(), Screen::height());
    benchmark::DoNotOptimize(batch.quadCount());
  }
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                      static_cast<double>(state.iterations()));
  state.counters["quads"] = static_cast<double>(batch.quadCount());
}
BENCHMARK(BM_UiDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
