// Cost of the game's routine runner and of one engine frame.
//
//   build/release/bench/core/bench_core
//
// Heap allocations are counted by replacing the global operator new in this program.

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "core/ManualCoroutine.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace {
std::atomic<std::uint64_t> gAllocations{0};
}

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

Routine CoLeaf() {
  for (;;) co_yield nullptr;
}
Routine CoMiddle() { co_yield CoLeaf(); }
Routine CoRoot() { co_yield CoMiddle(); }

void BM_ManualCoroutineThreeDeep(benchmark::State& state) {
  ManualCoroutine runner(CoRoot(), true);
  runner.MoveNext();
  const auto before = gAllocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(runner.MoveNext());
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ManualCoroutineThreeDeep);

class Spinner final : public platform::Component {
 public:
  void Update() override { transform()->SetLocalRotation(transform()->localRotation() * _step); }

 private:
  glm::quat _step = glm::angleAxis(0.01f, glm::vec3(0, 1, 0));
};

void BM_EngineFrame200Objects(benchmark::State& state) {
  platform::Log::SetEchoToStderr(false);
  platform::Application app;
  app.SetFixedFrameDelta(1.f / 60.f);
  for (int i = 0; i < 200; ++i) platform::GameObject::Create("o")->AddComponent<Spinner>();
  app.Frame();
  const auto before = gAllocations.load();
  for (auto _ : state) app.Frame();
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EngineFrame200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
