// The cost of one whole play frame of the first level, run by the real program's modules on the shipped
// content without rendering: input, the level's rules and sequences, timeline, animation, full-body IK,
// physics with the fighter's trigger contacts, the late update with the pose recorders and cameras.
// - BM_IkMomentFrame: an IK moment (slow motion, on its way from the enemy's own slow time scale down to
//   1/1200) with a handle held and dragged in a small circle (the drag target is cast onto the drag plane
//   every frame and the limb follows by IK);
// - BM_RagdollFrame: the frames after the enemy's blow has landed: the fighter is a thrown ragdoll while
//   the time scale eases back to normal, until the fail screen's wait is over;
// - BM_KillFrame: the frames after an accepted attack (the autoplay bot's): the strike, the enemy's flung
//   ragdoll with its blood, the time scale's return and the IK weight's fade.
//
//   build/release/bench/fight/bench_fight
//
// Heap allocations are counted by the benchmarks' counting operator new. Each benchmark runs a fixed number
// of frames, because the game moves on by itself: an IK moment in which nobody strikes ends with the enemy's
// blow, and the level restarts after the fail screen.

#include <cmath>
#include <functional>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "PlayedGame.h"
#include "app/Autoplay.h"
#include "core/Data.h"
#include "level/Enemy.h"
#include "level/Player.h"
#include "level/PlayerIkUi.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace platform;

constexpr int kWarmUpFrames = 30;
constexpr std::int64_t kIkFrames = 300;
constexpr std::int64_t kRagdollFrames = 240;
constexpr std::int64_t kKillFrames = 120;
constexpr int kPatienceFrames = 60 * 60;
constexpr std::int32_t kFinger = 1;

// The game without the bot, built once: the benchmarks play on where the previous one stopped.
class Game {
 public:
  static Game& Get() {
    static Game game;
    return game;
  }

  LevelData* level() const { return played.level(); }

  // Frames until `reached` holds; false when the game did not get there in a minute of play.
  bool PlayUntil(const std::function<bool(const LevelData&)>& reached) {
    for (int i = 0; i < kPatienceFrames && !app.quitRequested(); ++i) {
      if (const LevelData* l = level(); l && reached(*l)) return true;
      app.Frame();
    }
    return false;
  }

  // The bodies at or below `root` that physics moves (a ragdoll), not the animation.
  static double FallingBodies(const Component* root) {
    int falling = 0;
    if (root) {
      for (const Rigidbody* body : root->GetComponentsInChildren<Rigidbody>())
        falling += !body->isKinematic();
    }
    return falling;
  }

 private:
  static bench::PlayedGame::Options Quiet() {
    bench::PlayedGame::Options options;
    options.autoplay.clear();
    options.folderName = "slowstrike-bench-fight";
    return options;
  }
  bench::PlayedGame played{Quiet()};

 public:
  Application& app = played.app();
};

// Runs `state`'s frames after a warm-up and reports the allocations per frame. `beforeFrame` gets the frame's
// number, negative during the warm-up (whose last frame, -1, is the place for counting that allocates).
void MeasureFrames(benchmark::State& state, const std::function<void(std::int64_t)>& beforeFrame) {
  Game& game = Game::Get();
  for (int i = 0; i < kWarmUpFrames; ++i) {
    beforeFrame(-kWarmUpFrames + i);
    game.app.Frame();
  }
  std::int64_t frame = 0;
  const auto before = bench::Allocations();
  for (auto _ : state) {
    beforeFrame(frame++);
    game.app.Frame();
  }
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                      static_cast<double>(state.iterations()));
  state.counters["time scale"] = Time::timeScale();
}

void BM_IkMomentFrame(benchmark::State& state) {
  Game& game = Game::Get();
  if (!game.PlayUntil([](const LevelData& l) { return l.process.ikEnabled && l.player; })) {
    state.SkipWithError("no IK moment within a minute of play");
    return;
  }
  game.app.Frame();  // the handles are placed on their limbs in the late update
  PlayerIkUi* handle = nullptr;
  for (const auto& ui : game.level()->player->iKUis()) {
    if (ui && ui->gameObject()->activeInHierarchy()) handle = ui.get();
  }
  if (!handle) {
    state.SkipWithError("no handle shown at the IK moment");
    return;
  }
  const glm::vec2 centre = glm::vec2(handle->transform()->position());
  Input::InjectTouch(TouchPhase::Began, kFinger, centre);
  MeasureFrames(state, [&](std::int64_t frame) {
    const float angle = static_cast<float>(frame) * 0.1f;
    Input::InjectTouch(TouchPhase::Moved, kFinger,
                       centre + 30.f * glm::vec2(std::cos(angle), std::sin(angle)));
  });
  Input::InjectTouch(TouchPhase::Ended, kFinger, centre);
  state.counters["held"] = game.level()->pointerDown ? 1.0 : 0.0;
}
BENCHMARK(BM_IkMomentFrame)->Unit(benchmark::kMicrosecond)->Iterations(kIkFrames);

void BM_RagdollFrame(benchmark::State& state) {
  Game& game = Game::Get();
  if (!game.PlayUntil([](const LevelData& l) { return l.process.damage; })) {
    state.SkipWithError("the enemy's blow did not land within a minute of play");
    return;
  }
  double falling = -1.0;
  MeasureFrames(state, [&](std::int64_t frame) {
    if (frame == -1) falling = Game::FallingBodies(game.level()->player.get());
  });
  state.counters["ragdoll bodies"] = falling;
  state.counters["failed"] = game.level()->failed ? 1.0 : 0.0;
}
BENCHMARK(BM_RagdollFrame)->Unit(benchmark::kMicrosecond)->Iterations(kRagdollFrames);

void BM_KillFrame(benchmark::State& state) {
  Game& game = Game::Get();
  // The level has started again after the fail screen; from now on the autoplay bot plays to win.
  InstallAutoplay(game.app, "win");
  if (!game.PlayUntil([](const LevelData& l) { return l.process.attack && !l.killedEnemies.empty(); })) {
    state.SkipWithError("no accepted attack within a minute of play");
    return;
  }
  double falling = -1.0;
  MeasureFrames(state, [&](std::int64_t frame) {
    if (frame == -1) falling = Game::FallingBodies(game.level()->killedEnemies.front().get());
  });
  state.counters["ragdoll bodies"] = falling;
}
BENCHMARK(BM_KillFrame)->Unit(benchmark::kMicrosecond)->Iterations(kKillFrames);

}  // namespace

BENCHMARK_MAIN();
