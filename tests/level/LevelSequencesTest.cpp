/*
 * Runs a level frame by frame through an IK moment, in which time slows and the player drags a
 * limb, and through what can follow: an attack, a block, a hit, a skipped moment, the replay or an
 * end screen. The fixture puts contacts straight into the level's queues, and the next frame's
 * update chooses one and starts its coroutine. Which coroutine step has run decides what counts,
 * so the number of frames between calls is part of each test. The last tests set an outcome
 * directly and follow the end flow it selects, with the level screens built around it.
 */
#include <cctype>

#include "FightFixture.h"
#include "presentation/UiReplay.h"

namespace fight {
namespace {

using platform::Time;

// A level driven frame by frame as the game drives it, through one IK moment and what may follow it.
class LevelSequencesTest : public FightTest {
 protected:
  // Builds the enemies one by one to give each its own slow time scale and slow frames, and starts
  // the level only when they exist. The defaults give an enemy without slow frames, so the time
  // scale does not ramp during the moment.
  void Begin(int enemies = 1, float slow = 0.01f, float slowFrame = 0.f) {
    Build(0);
    for (int i = 0; i < enemies; ++i) BuildEnemy(i, slow, slowFrame);
    StartLevel();
  }
  LevelProcess& process() { return data->level->process; }
  // Holds the right hand's handle as a press would, then queues its contact with the first enemy.
  void HoldRightHand() {
    LevelUtil::JustPointerDown(*data, *Handle(PlayerIkType::RightHand));
    // Two drag points half a unit apart along z, as a forward drag would have left them.
    data->level->pointerDownPosition = {0.f, 1.f, 1.f};
    data->level->prevPointerDownPosition = {0.f, 1.f, 0.5f};
  }
  // The level chooses an attack only when its limb matches the held handle and its enemy is the
  // target, so the right hand must be held before the frame that handles it.
  void QueueAttack() {
    auto attack = std::make_shared<AttackData>();
    attack->enemy = enemyList[0];
    attack->ikCollider = Limb(PlayerIkType::RightHand);
    data->level->attacks.push_back(attack);
  }
  // A hit counts only from the moment's third step on. Queued earlier, it is dropped with the
  // other events of that frame.
  void QueueHit() {
    auto hit = std::make_shared<DamageData>();
    hit->enemy = enemyList[0];
    data->level->damages.push_back(hit);
  }
  // Frames of real time.
  void Seconds(float seconds) { Frames(static_cast<int>(seconds / frameDelta + 0.5f)); }
  // Without an enemy left to aim at, a marker's IK moment warns once, shows nothing, leaves the time alone
  // and ends, so the timeline goes on to its end.
  void ExpectSkippedMoment() {
    level->SetIk();
    // A normal moment would let hits count after two frames; three go past that point.
    Frames(3);
    EXPECT_FALSE(process().setIk || process().ikEnabled || process().damageEnabled);
    EXPECT_EQ(LimbHandlesShown(), 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    int warnings = 0;
    // Counts the matching lines, so a warning repeated in each frame would fail as well as a
    // missing one.
    for (const auto& line : log.errors) warnings += line.find("[Level.CoSetIk]") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(LevelUtil::SetIkEnabled(*data)) << "the next marker may still start a moment";
    level->SetClearLevel();
    Frames(1);
    EXPECT_TRUE(data->level->cleared);
  }
  int LimbHandlesShown() const {
    int shown = 0;
    // The head and body handles stay hidden when the limbs are shown, so a full set counts as 4, a
    // held handle as 1.
    for (const auto& ui : player->iKUis()) shown += ui->gameObject()->activeSelf() ? 1 : 0;
    return shown;
  }
};

TEST_F(LevelSequencesTest, PhaseFlagsThroughAnIkMomentAndAnAcceptedAttack) {
  Begin();
  LevelData& state = *data->level;
  EXPECT_EQ(state.player.get(), player);
  ASSERT_EQ(state.enemies.size(), 1u);
  level->SetIk();  // as the timeline's marker does
  EXPECT_TRUE(log.Contains("[Level.CoSetIk]"));
  EXPECT_TRUE(process().setIk && process().ikEnabled);
  EXPECT_FALSE(process().damageEnabled);
  EXPECT_EQ(state.ikIndex, 1);
  EXPECT_EQ(state.targetEnemy.get(), enemyList[0]);
  EXPECT_EQ(LimbHandlesShown(), 4);
  // The level's state and the global time scale are separate values; this one is what the frames
  // really run at.
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.01f) << "the enemy's own slow time scale, larger than the default";
  level->SetIk();
  EXPECT_EQ(state.ikIndex, 1) << "a marker during an IK moment is refused";

  // The moment's first step ran inside SetIk. These two frames run the second and third, and only
  // the third lets hits count.
  Frames(1);
  EXPECT_FALSE(process().damageEnabled);
  Frames(1);
  EXPECT_TRUE(process().damageEnabled);
  EXPECT_FALSE(state.enemyStopCoroutine) << "no ramp without slow frames";

  HoldRightHand();
  EXPECT_EQ(LimbHandlesShown(), 1);
  EXPECT_FLOAT_EQ(player->ik()->rightHandEffector().positionWeight, 1.f);
  QueueAttack();
  Frames(1);  // the attack is chosen and takes its first two steps
  // An accepted attack sets its flag one step later than it is chosen. This gap lets a hit in the
  // next frame still win.
  EXPECT_FALSE(process().attack);
  ASSERT_TRUE(log.Contains("[Level.Attack] Enemy0"));
  QueueAttack();  // a second contact in the next frame starts a second attack, which finds the first one
  Frames(1);
  EXPECT_TRUE(process().attack);
  EXPECT_FALSE(process().ikEnabled);
  // The moment stays open while the attack plays, though the handles no longer work, so that no
  // new moment can start.
  EXPECT_TRUE(process().setIk);
  EXPECT_FLOAT_EQ(state.timeScale, 0.015f);
  // The index now points past the only enemy, so no target is left.
  EXPECT_EQ(state.targetEnemyIndex, 1);
  ASSERT_EQ(state.killedEnemies.size(), 1u);
  EXPECT_TRUE(enemyList[0]->killed());
  EXPECT_EQ(LimbHandlesShown(), 0);
  EXPECT_FALSE(button->gameObject()->activeSelf());
  // The effector target's collider is on only while the attack plays; the end of this test finds
  // it switched off.
  EXPECT_TRUE(Target(PlayerIkType::RightHand)->GetComponent<platform::SphereCollider>()->enabled());
  Frames(1);
  EXPECT_EQ(state.killedEnemies.size(), 1u) << "the second attack ends without effect";
  EXPECT_EQ(state.targetEnemyIndex, 1);

  Seconds(0.3f);
  EXPECT_FLOAT_EQ(state.timeScale, 0.015f) << "held for 0.4 s of real time";
  Seconds(1.f);  // 1.3 s after the attack: the time is back, the limbs are still fading
  EXPECT_FLOAT_EQ(state.timeScale, 1.f);
  EXPECT_TRUE(process().attack);
  // The time scale is back to normal before the attack is over, so a normal time scale does not
  // mean that the next moment may start.
  EXPECT_FALSE(LevelUtil::SetIkEnabled(*data));
  // About 1.5 s after the attack the limbs have faded out. The flags are cleared, the effector
  // target follows its bone again and no coroutine is left running.
  Seconds(0.2f);
  EXPECT_FALSE(process().attack || process().setIk || process().damageEnabled);
  EXPECT_TRUE(LevelUtil::SetIkEnabled(*data));
  EXPECT_FLOAT_EQ(player->ik()->rightHandEffector().positionWeight, 0.f);
  EXPECT_TRUE(Target(PlayerIkType::RightHand)->followBone());
  EXPECT_FALSE(Target(PlayerIkType::RightHand)->GetComponent<platform::SphereCollider>()->enabled());
  EXPECT_TRUE(data->level->coroutines.empty());
}

TEST_F(LevelSequencesTest, AnAttackBeforeHitsCountIsDecidedNormally) {
  Begin();
  level->SetIk();
  HoldRightHand();
  QueueAttack();
  QueueHit();  // dropped: the moment's third step has not run yet
  // This frame drops the hit for good. If it stayed queued it would count in the next frame, where
  // hits are enabled, and beat the waiting attack.
  Frames(1);
  EXPECT_FALSE(process().damageEnabled);
  EXPECT_FALSE(process().damage);
  Frames(1);
  EXPECT_TRUE(process().attack);
  EXPECT_EQ(data->level->killedEnemies.size(), 1u);
}

TEST_F(LevelSequencesTest, AHitWhileAnAttackWaitsWinsAndLosesTheLevel) {
  Begin();
  LevelData& state = *data->level;
  level->SetIk();
  // Brings the moment to its third step, so that the hit queued below counts.
  Frames(2);
  HoldRightHand();
  QueueAttack();
  Frames(1);
  QueueHit();
  // The hit is chosen and sets its flag before the attack takes its deciding step; the attack sees
  // the flag and ends without a kill.
  Frames(1);
  EXPECT_TRUE(process().damage);
  EXPECT_FALSE(process().attack);
  EXPECT_TRUE(state.killedEnemies.empty()) << "the attack found the hit first";
  EXPECT_TRUE(log.Contains("[Level.CoDamage]"));
  EXPECT_FALSE(rig->GetComponent<platform::Animator>()->enabled()) << "the fighter's ragdoll started";
  EXPECT_FALSE(LevelUtil::ClearLevelEnabled(*data));

  // Releasing a handle normally brings the other limb handles back, as the block test shows. After
  // a fatal hit it must not.
  LevelUtil::JustPointerUp(*data, *Handle(PlayerIkType::RightHand));
  EXPECT_EQ(LimbHandlesShown(), 0) << "no handles after a fatal hit";

  Seconds(0.45f);
  EXPECT_FLOAT_EQ(state.timeScale, 0.01f) << "unchanged for 0.5 s of real time";
  // About 1.05 s after the hit the time is back to normal and the fail camera has replaced the
  // play cameras, but the level is not yet lost.
  Seconds(0.6f);
  EXPECT_FLOAT_EQ(state.timeScale, 1.f);
  EXPECT_TRUE(LevelUtil::FindRootChild(*data, "FailedCamera")->activeSelf());
  EXPECT_FALSE(LevelUtil::FindRootChild(*data, "Cameras")->activeSelf());
  EXPECT_FALSE(state.failed);
  Seconds(1.1f);  // one second of game time on the fail camera
  EXPECT_TRUE(state.failed);
  // The flag stays set after the level is lost, so no further event is chosen.
  EXPECT_TRUE(process().damage);
}

TEST_F(LevelSequencesTest, WithoutAFailCameraThePlayCamerasStayAfterAHit) {
  Begin();
  // Removed before the hit, so the hit's own sequence finds no camera to switch to.
  platform::DestroyImmediate(LevelUtil::FindRootChild(*data, "FailedCamera"));
  level->SetIk();
  Frames(2);
  QueueHit();
  Frames(1);
  Seconds(1.1f);
  EXPECT_TRUE(LevelUtil::FindRootChild(*data, "Cameras")->activeSelf());
  EXPECT_FALSE(data->level->failed);
  // The wait is the same as with a fail camera: not lost after 1.1 s, lost after 2.2 s.
  Seconds(1.1f);
  EXPECT_TRUE(data->level->failed);
}

TEST_F(LevelSequencesTest, ABlockReleasesTheHandleAndPullsTheLimbBackWhileTheMomentGoesOn) {
  Begin();
  LevelData& state = *data->level;
  level->SetIk();
  Frames(2);
  HoldRightHand();
  auto block = std::make_shared<ShieldData>();
  block->enemy = enemyList[0];
  block->hitPosition = {0.f, 1.2f, 1.f};
  state.shields.push_back(block);
  QueueAttack();  // the block wins over the attack of the same frame
  Frames(1);
  EXPECT_TRUE(process().shield);
  EXPECT_TRUE(log.Contains("[Level.CoShield]"));
  EXPECT_FALSE(log.Contains("[Level.Attack]"));
  // The block lets go of the handle for the player, and the full set of limb handles comes back at
  // once.
  EXPECT_FALSE(state.pointerDown);
  EXPECT_EQ(LimbHandlesShown(), 4);
  EXPECT_NE(levelObject->transform()->Find("SparksHit"), nullptr);
  EXPECT_FLOAT_EQ(player->ik()->rightHandEffector().positionWeight, 1.f);
  // The limb is pulled back in stages: full weight at 0.1 s, partly faded at 0.3 s and at zero by
  // 0.45 s, when the block's flag is cleared too.
  Seconds(0.1f);
  EXPECT_FLOAT_EQ(player->ik()->rightHandEffector().positionWeight, 1.f);
  Seconds(0.2f);
  const float fading = player->ik()->rightHandEffector().positionWeight;
  EXPECT_GT(fading, 0.f);
  EXPECT_LT(fading, 1.f);
  Seconds(0.15f);
  EXPECT_FLOAT_EQ(player->ik()->rightHandEffector().positionWeight, 0.f);
  EXPECT_FALSE(process().shield);
  // Unlike an attack or a hit, a block leaves the moment open and the time slow, so the player can
  // try again.
  EXPECT_TRUE(process().setIk && process().ikEnabled);
  EXPECT_FLOAT_EQ(state.timeScale, 0.01f);
  EXPECT_TRUE(Target(PlayerIkType::RightHand)->followBone());
}

TEST_F(LevelSequencesTest, ATargetWithSlowFramesRampsTheTimeDownToTheDefault) {
  // At a time scale of 0.01, 0.001 s of game time takes at least 0.1 s of real time, and longer as
  // the ramp slows the clock further.
  Begin(1, 0.01f, 0.06f);  // 0.001 s of game time
  LevelData& state = *data->level;
  level->SetIk();
  Frames(2);
  ASSERT_TRUE(state.enemyStopCoroutine);
  EXPECT_LT(Time::timeScale(), 0.01f);
  EXPECT_GT(Time::timeScale(), 0.009f) << "a cubic ease starts slowly";
  // The limit of 200 frames turns a ramp that never ends into a failed check instead of an endless
  // loop.
  for (int frame = 0; frame < 200 && state.enemyStopCoroutine; ++frame) Frames(1);
  EXPECT_FALSE(state.enemyStopCoroutine);
  EXPECT_FLOAT_EQ(state.timeScale, state.constants.defaultSlowTimeScale);
  EXPECT_FLOAT_EQ(Time::timeScale(), state.constants.defaultSlowTimeScale);
}

TEST_F(LevelSequencesTest, AnIkMomentInALevelWithoutEnemiesEndsAtOnce) {
  Begin(0);
  ExpectSkippedMoment();
}

TEST_F(LevelSequencesTest, AnIkMomentAfterTheLastKillEndsAtOnce) {
  Begin(1);
  // Being on the killed list is enough to rule an enemy out as a target; it does not have to be
  // damaged.
  data->level->killedEnemies.push_back(enemyList[0]);
  ExpectSkippedMoment();
}

// A recording of two kills, played back: the replay starts on the opening camera, switches to each killed
// enemy's camera at its recorded frame and starts over at the end of the recording.
TEST_F(LevelSequencesTest, TheReplaySwitchesCamerasAtEveryRecordedKillAndLoops) {
  Build(2);
  LevelUtil::StartLevel(*data, 1.f);
  LevelRecorder& recorder = *data->level->levelRecorder;
  // Recorded in slow motion, so the replay (never slower than a quarter) passes several frames at a time.
  Time::SetTimeScale(0.1f);
  for (int frame = 0; frame < 30; ++frame) {
    Frames(1);
    if (frame == 10 || frame == 20) {
      auto attack = std::make_shared<AttackData>();
      attack->enemyIndex = frame == 10 ? 0 : 1;
      attack->enemy = enemyList[static_cast<std::size_t>(attack->enemyIndex)];
      // Entered before the recorder's late update, so that the kill belongs to the frame recorded
      // next. No driver runs in this test, so the recorder is called by hand.
      recorder.AttackEnemy(attack);
    }
    recorder.ManualLateUpdate(*data);
  }
  data->level->cleared = true;
  ManualCoroutine replay(LevelUtil::CoClearLevelAndReplay(*data), true);
  EXPECT_TRUE(data->level->replay);
  EXPECT_FALSE(LevelUtil::FindRootChild(*data, "Cameras")->activeSelf());
  platform::GameObject* cameras = LevelUtil::FindRootChild(*data, "ReplayCameras");
  EXPECT_TRUE(cameras->activeSelf());
  // Gives the index of the one active camera, or -1 when none is: 0 is the opening camera, 1 and 2
  // belong to the first and second enemy.
  auto active = [cameras] {
    int shown = -1;
    for (int i = 0; i < cameras->transform()->childCount(); ++i) {
      if (cameras->transform()->GetChild(i)->gameObject()->activeSelf()) {
        EXPECT_EQ(shown, -1) << "one camera at a time";
        shown = i;
      }
    }
    return shown;
  };
  std::vector<int> order{active()};
  // Played at 0.25 what was recorded at 0.1, each frame covers 2.5 recorded ones. Thirty frames
  // cover 75, two and a half passes over the recording, enough to see each camera twice.
  for (int frame = 0; frame < 30; ++frame) {
    Frames(1);
    ASSERT_TRUE(replay.MoveNext());
    recorder.ManualLateUpdate(*data);
    // Notes only changes, so the list holds the sequence of cameras and not how long each was
    // shown.
    if (active() != order.back()) order.push_back(active());
  }
  // Guards the range below, which reads six entries.
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{0, 1, 2, 0, 1, 2}));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);

  // Nothing the timeline signals during the replay has an effect.
  level->SetIk();
  EXPECT_FALSE(process().setIk);
  EXPECT_TRUE(data->level->coroutines.empty());
}

// The level's routine ends its play loop on an outcome and runs the end flow that belongs to it, with the
// level screens of the boot scene.
struct EndFlowCase {
  // Also becomes the test's name, so it must be different for each case.
  const char* what;
  bool testReplay;
  bool cleared, failed, retry;
  // What is expected: the screen shown right after the outcome, and whether a replay follows it.
  bool successShown, failedShown, replays;
};

class EndFlowTest : public LevelSequencesTest, public ::testing::WithParamInterface<EndFlowCase> {
 protected:
  // Call it after Begin, since the screens are started with the running level's data. The member
  // pointers are null until then.
  void BuildScreens() {
    GameObject* ui = GameObject::Create("Ui");
    for (const char* screen : {"Success", "Failed", "Retry"}) GameObject::Create(screen, ui->transform());
    ui->transform()->Find("Retry")->gameObject()->AddComponent<DfButton>();
    GameObject* replay = GameObject::Create("Replay", ui->transform());
    replay->AddComponent<platform::RectTransform>();
    next = GameObject::Create("Next", replay->transform())->AddComponent<DfButton>();
    AddConfigured<UiReplay>(replay, "UiReplay", {{"_root", "Replay"}, {"_nextButton", "Replay/Next"}}, ui);
    screens = AddConfigured<UiManager>(ui, "UiManager",
                                       {{"_successRoot", "Success"},
                                        {"_failedRoot", "Failed"},
                                        {"_retryButton", "Retry"},
                                        {"_replay", "Replay"}},
                                       ui);
    screens->StartLevel(*data);
    data->game->ui = screens;
  }
  bool Shown(const char* screen) const {
    return screens->transform()->Find(screen)->gameObject()->activeSelf();
  }

  UiManager* screens = nullptr;
  DfButton* next = nullptr;
};

TEST_P(EndFlowTest, TheOutcomeChoosesTheEndFlow) {
  const EndFlowCase& c = GetParam();
  data->user->testReplay = c.testReplay;
  Begin();
  BuildScreens();
  // The outcome is set by hand instead of being played; the level's routine sees it in the next
  // frame and leaves its play loop.
  data->level->cleared = c.cleared;
  data->level->failed = c.failed;
  data->level->retry = c.retry;
  Frames(1);
  EXPECT_EQ(Shown("Success"), c.successShown);
  EXPECT_EQ(Shown("Failed"), c.failedShown);
  EXPECT_EQ(driver->running, c.successShown || c.failedShown) << "a restart runs no flow";
  Seconds(3.2f);  // past the success screen's 2 s and the fail screen's 3 s of real time
  EXPECT_EQ(data->level->replay, c.replays);
  EXPECT_EQ(driver->running, c.replays) << "the replay loops until its next button is clicked";
  // Only a running replay has a next button to click, so the other cases end here.
  if (!c.replays) return;
  EXPECT_FALSE(Shown("Success"));
  EXPECT_TRUE(Shown("Replay"));
  EXPECT_FALSE(Shown("Retry"));
  // The click is read in the next frame and ends the replay, and with it the level's whole
  // routine.
  next->SetJustClicked(true);
  Frames(1);
  EXPECT_FALSE(driver->running);
}

// After the name and the replay setting come the outcome (cleared, failed, retry) and the
// expectations (success screen, failed screen, replay). A failed level shows no replay even with
// the setting on.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, EndFlowTest,
    ::testing::Values(EndFlowCase{"cleared with replay", true, true, false, false, true, false, true},
                      EndFlowCase{"cleared without replay", false, true, false, false, true, false, false},
                      EndFlowCase{"failed", true, false, true, false, false, true, false},
                      EndFlowCase{"restarted", true, false, false, true, false, false, false}),
    [](const ::testing::TestParamInfo<EndFlowCase>& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores, so "cleared with replay" becomes
      // "cleared_with_replay". The cast is needed because isalnum is undefined for negative
      // values, which a plain char can have.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace fight
