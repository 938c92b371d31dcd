// Steady play frames of the first level, without rendering, allocate nothing on the heap: not the walk-in,
// not an IK moment with a handle held and dragged, not the fallen fighter's lying ragdoll. Every malloc,
// calloc, realloc and operator new of the frame loop's thread counts. The frames where something starts
// (a level, an IK moment, the blow, the fail screen) may allocate; the frames that follow may not.

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PlayedGame.h"
#include "core/Data.h"
#include "level/Player.h"
#include "level/PlayerIkUi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"

namespace {

using platform::Input;
using platform::TouchPhase;

constexpr int kPatienceFrames = 60 * 60;
constexpr int kSettleFrames = 20;  // after a change of phase, caches and pools have grown
constexpr std::int32_t kFinger = 1;
constexpr int kServicesStartedFrame = 150;

class FrameAllocations : public testing::Test {
 protected:
  static bench::PlayedGame::Options Quiet() {
    bench::PlayedGame::Options options;
    options.autoplay.clear();  // the test touches the screen itself
    options.folderName = "slowstrike-frame-allocations";
    return options;
  }

  // Plays until `reached` holds; false after a minute of play without it.
  bool PlayUntil(const std::function<bool(const LevelData&)>& reached) {
    for (int i = 0; i < kPatienceFrames; ++i) {
      if (const LevelData* l = game.level(); l && reached(*l)) return true;
      game.Frame();
    }
    return false;
  }

  // Plays `frames` frames, `beforeFrame(i)` before each, and names every one that allocated.
  std::string AllocatingFrames(int frames, const std::function<void(int)>& beforeFrame = {}) {
    std::string found;
    for (int i = 0; i < frames; ++i) {
      if (beforeFrame) beforeFrame(i);
      const bench::AllocationCount before = bench::ThreadAllocations();
      game.Frame();
      const bench::AllocationCount made = bench::ThreadAllocations() - before;
      if (made.total() > 0) {
        found += "frame " + std::to_string(i) + ": " + std::to_string(made.total()) + " allocations, " +
                 std::to_string(made.bytes) + " bytes\n";
      }
    }
    return found;
  }

  bench::PlayedGame game{Quiet()};
};

TEST_F(FrameAllocations, WalkInIkMomentHeldAndLyingRagdollAllocateNothing) {
  // The phone services start up in the first seconds (advert network, analytics, attribution) and log
  // what they do; the walk-in is measured after that.
  ASSERT_TRUE(PlayUntil([](const LevelData& l) {
    return l.player && !l.enemies.empty() && platform::Time::frameCount() >= kServicesStartedFrame;
  }));
  // The enemies walk in until the first IK moment; stop well before it.
  int walkIn = 0;
  for (const LevelData* l = game.level(); l && !l->process.setIk && walkIn < 60; l = game.level()) {
    const bench::AllocationCount before = bench::ThreadAllocations();
    game.Frame();
    EXPECT_EQ((bench::ThreadAllocations() - before).total(), 0u) << "walk-in frame " << walkIn;
    ++walkIn;
  }
  EXPECT_GT(walkIn, 30) << "the IK moment came before any steady walk-in frame";

  ASSERT_TRUE(PlayUntil([](const LevelData& l) { return l.process.ikEnabled && l.player; }));
  game.Frame();  // the handles are placed on their limbs in the late update
  const PlayerIkUi* handle = nullptr;
  for (const auto& ui : game.level()->player->iKUis()) {
    if (ui && ui->gameObject()->activeInHierarchy()) handle = ui.get();
  }
  ASSERT_NE(handle, nullptr) << "no handle shown at the IK moment";
  const glm::vec2 centre = glm::vec2(handle->transform()->position());
  Input::InjectTouch(TouchPhase::Began, kFinger, centre);
  const auto drag = [&](int frame) {
    const float angle = static_cast<float>(frame) * 0.1f;
    Input::InjectTouch(TouchPhase::Moved, kFinger,
                       centre + 30.f * glm::vec2(std::cos(angle), std::sin(angle)));
  };
  AllocatingFrames(kSettleFrames, drag);
  EXPECT_EQ(AllocatingFrames(120, drag), "") << "IK moment with a handle held";
  Input::InjectTouch(TouchPhase::Ended, kFinger, centre);

  // Nobody strikes: the enemy's blow throws the fighter, who lies there under the fail screen.
  ASSERT_TRUE(PlayUntil([](const LevelData& l) { return l.failed; }));
  AllocatingFrames(kSettleFrames);
  EXPECT_EQ(AllocatingFrames(60), "") << "the fighter's ragdoll lying";
}

}  // namespace
