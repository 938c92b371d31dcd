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
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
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
    // A folder of this process's own: runs of other builds on the machine must not empty it mid-play.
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

  // Plays the frames after a change of phase, unmeasured, `beforeFrame(i)` before each.
  void Settle(const std::function<void(int)>& beforeFrame = {}) {
    for (int i = 0; i < kSettleFrames; ++i) {
      if (beforeFrame) beforeFrame(i);
      game.Frame();
    }
  }

  // Plays one frame; what it allocated, as "N allocations, B bytes" and the stack of the first of them
  // when `withStack`, or empty.
  std::string AllocationsOfFrame(bool withStack) {
    bench::WatchNextAllocation();
    const bench::AllocationCount before = bench::ThreadAllocations();
    game.Frame();
    const bench::AllocationCount made = bench::ThreadAllocations() - before;
    if (made.total() == 0) return "";
    std::string text =
        std::to_string(made.total()) + " allocations, " + std::to_string(made.bytes) + " bytes\n";
    if (withStack) text += "the first of them:\n" + bench::WatchedAllocationStack();
    return text;
  }

  // Plays `frames` frames, `beforeFrame(i)` before each, and names every one that allocated, with the
  // stack of the first allocation of the first such frame.
  std::string AllocatingFrames(int frames, const std::function<void(int)>& beforeFrame = {}) {
    std::string found;
    for (int i = 0; i < frames; ++i) {
      if (beforeFrame) beforeFrame(i);
      if (const std::string made = AllocationsOfFrame(found.empty()); !made.empty())
        found += "frame " + std::to_string(i) + ": " + made;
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
  std::string walkInFound;
  for (const LevelData* l = game.level(); l && !l->process.setIk && walkIn < 60; l = game.level()) {
    if (const std::string made = AllocationsOfFrame(walkInFound.empty()); !made.empty())
      walkInFound += "frame " + std::to_string(walkIn) + ": " + made;
    ++walkIn;
  }
  EXPECT_TRUE(walkInFound.empty()) << "walk-in:\n" << walkInFound;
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
  Settle(drag);
  const std::string held = AllocatingFrames(120, drag);
  EXPECT_TRUE(held.empty()) << "IK moment with a handle held:\n" << held;
  Input::InjectTouch(TouchPhase::Ended, kFinger, centre);

  // Nobody strikes: the enemy's blow throws the fighter, who lies there under the fail screen.
  ASSERT_TRUE(PlayUntil([](const LevelData& l) { return l.failed; }));
  Settle();
  const std::string lying = AllocatingFrames(60);
  EXPECT_TRUE(lying.empty()) << "the fighter's ragdoll lying:\n" << lying;
}

// When a sound ends is set by the audio thread's progress in real time, not by the frame count: on a busy
// machine the first effect of a run can end in any frame. Starting and stopping voices must not allocate
// however far the audio thread lags behind, up to the many commands a stalled device may have waiting.
TEST(MixerAllocations, VoicesStartAndStopWithoutAllocatingWhileTheAudioThreadMixesNothing) {
  platform::AudioMixer mixer(48000);
  auto clip = std::make_shared<const platform::AudioClip>(std::vector<float>(4800, 0.5f), 1, 48000);
  constexpr int kVoices = 16;
  int voices[kVoices];
  for (int& voice : voices) voice = mixer.CreateVoice();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const bench::AllocationCount before = bench::ThreadAllocations();
    // Each voice plays, is replaced by a new play and stops: as many as eight sound-effect channels do in
    // a few frames, and the audio side consumes none of it.
    for (int pass = 0; pass < 4; ++pass) {
      for (const int voice : voices) {
        mixer.Play(voice, clip, 1.f, 1.f, false);
        mixer.Play(voice, clip, 0.5f, 1.f, false);
        mixer.Stop(voice);
      }
      mixer.CollectGarbage();
    }
    EXPECT_EQ((bench::ThreadAllocations() - before).total(), 0u);
    // The audio thread catches up; the clips it let go of are freed.
    std::vector<float> out(2 * 256);
    mixer.Render(out.data(), 256);
    mixer.CollectGarbage();
  }
  EXPECT_EQ(clip.use_count(), 1) << "the mixer holds a clip the audio side no longer reads";
}

}  // namespace
