// Cost of the game's routine runner and of one engine frame.
//
//   build/release/bench/core/bench_core
//
// Heap allocations are counted by the bench support's operator new.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "core/ManualCoroutine.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace {

Routine CoLeaf() {
  // Never finishes, so the routine stays three deep for as many iterations as the benchmark
  // library chooses to run.
  for (;;) co_yield nullptr;
}
Routine CoMiddle() {
  co_yield CoLeaf();
}
Routine CoRoot() {
  co_yield CoMiddle();
}

void BM_ManualCoroutineThreeDeep(benchmark::State& state) {
  ManualCoroutine runner(CoRoot(), true);
  // The first step comes before the count is read, so whatever it allocates stays out of
  // allocs/step.
  runner.MoveNext();
  const auto before = bench::Allocations();
  for (auto _ : state) benchmark::DoNotOptimize(runner.MoveNext());
  state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                     static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ManualCoroutineThreeDeep);

class Spinner final : public platform::Component {
 public:
  // Turns a little further on each update, so every measured frame changes all 200 transforms.
  void Update() override { transform()->SetLocalRotation(transform()->localRotation() * _step); }

 private:
  glm::quat _step = glm::angleAxis(0.01f, glm::vec3(0, 1, 0));
};

void BM_EngineFrame200Objects(benchmark::State& state) {
  platform::Log::SetEchoToStderr(false);
  platform::Application app;
  app.SetFixedFrameDelta(1.f / 60.f);
  for (int i = 0; i < 200; ++i) platform::GameObject::Create("o")->AddComponent<Spinner>();
  // One frame runs untimed and uncounted, so the new components' one-time work is not spread over
  // the measured frames.
  app.Frame();
  const auto before = bench::Allocations();
  for (auto _ : state) app.Frame();
  // A mean over the iterations: 500 allocations in 1000 frames show as 0.5, though no single frame
  // makes half an allocation.
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                      static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EngineFrame200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
