/*
 * Records a short fight, turns it into a stored recording and plays it back on the same level.
 * Capture reads the level's recorder, so frames must have been run first; Apply loads a decoded
 * recording into that recorder, and the replay coroutine then poses the level from it. The tests
 * step this coroutine by hand, one step after each frame. They also cover recordings that do not
 * fit the level, physics staying out of the replay, and saving from the replay screen.
 */
#include <filesystem>

#include "FightFixture.h"
#include "level/LevelReplay.h"
#include "platform/io/FileWriter.h"
#include "platform/ui/Text.h"
#include "presentation/LevelRecorder.h"
#include "presentation/TransformRecorder.h"
#include "presentation/UiManager.h"
#include "presentation/UiReplay.h"

namespace fight {
namespace {

using platform::Time;

// A level that records its fighter and its enemy through the level's late update, with one kill.
class LevelReplayTest : public FightTest {
 protected:
  // Leaves a level with one enemy and the given number of recorded frames. The kill is entered at
  // frame 10, so a test that reads the first attack needs more than 10 frames.
  void Record(int frames) {
    Build(1);
    data->level->name = "stage_test";
    LevelUtil::StartLevel(*data, 1.f);
    driver = GameObject::Create("Driver")->AddComponent<Driver>();
    driver->fight = this;
    for (int frame = 0; frame < frames; ++frame) {
      // The hips move 0.01 along x per frame, so a replayed pose tells which recorded frame it
      // came from: x = 0.19 is frame 19.
      Bone("Hips")->SetPosition({0.01f * static_cast<float>(frame), 1.f, 0.f});
      if (frame == 10) {
        auto attack = std::make_shared<AttackData>();
        attack->enemy = enemyList[0];
        attack->hitPosition = {0.f, 1.5f, 1.f};
        // Entered before the frame runs, so that the late update of this same frame records it.
        // This tells only the recorder; the enemy itself is not damaged.
        data->level->levelRecorder->AttackEnemy(attack);
      }
      Frames(1);
    }
  }
  ReplayRecording Captured() {
    ReplayRecording recording;
    std::string error;
    // A fatal assertion cannot be used in a function that returns a value, so after a failed
    // capture the test goes on with whatever the recording holds and is reported as failed.
    EXPECT_TRUE(LevelReplay::Capture(*data, recording, error)) << error;
    return recording;
  }
};

TEST_F(LevelReplayTest, CaptureKeepsEveryRecorderOfTheFighterAndEachEnemyWithTheKills) {
  Record(20);
  const ReplayRecording recording = Captured();
  EXPECT_EQ(recording.times, data->level->levelRecorder->times());
  // One group for the fighter and one for the enemy, in this order. The tracks form a single flat
  // list, so the group sizes are what tells where the enemy's tracks begin: at index
  // groupSizes[0].
  ASSERT_EQ(recording.groupSizes.size(), 2u);
  EXPECT_EQ(recording.groupSizes[0], player->recorders().size());
  EXPECT_EQ(recording.groupSizes[1], enemyList[0]->recorders().size());
  ASSERT_EQ(recording.tracks.size(), player->recorders().size() + enemyList[0]->recorders().size());
  EXPECT_EQ(recording.tracks[0].name, player->recorders()[0]->gameObject()->name());
  EXPECT_EQ(recording.tracks[0].positions.size(), recording.times.size());
  ASSERT_EQ(recording.attacks.size(), 1u);
  EXPECT_EQ(recording.attacks[0].enemyIndex, 0);
  EXPECT_EQ(recording.attacks[0].hitPosition, glm::vec3(0.f, 1.5f, 1.f));
}

// A recording read back from its file poses the level as the live replay does and kills at the same frame.
TEST_F(LevelReplayTest, AppliedFromTheFileTheReplayPosesAndKillsAsRecorded) {
  Record(30);
  std::string error;
  const auto stored = ReplayFile::Decode(ReplayFile::Encode(Captured()), error);
  ASSERT_TRUE(stored) << error;
  // The level was recorded at a time scale of 1. Another value is set first so that the one taken
  // from the recording can be noticed.
  Time::SetTimeScale(0.5f);
  ASSERT_TRUE(LevelReplay::Apply(*data, *stored, error)) << error;
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.f) << "the last recorded time scale";
  const auto& attacks = data->level->levelRecorder->attacks();
  // The file stores each attack with its frame number, while the recorder keeps one slot per
  // frame, empty where nobody was killed. The enemy's stored index must lead back to this level's
  // enemy object.
  ASSERT_EQ(attacks.size(), stored->times.size());
  ASSERT_TRUE(attacks[stored->attacks[0].frame]);
  EXPECT_EQ(attacks[stored->attacks[0].frame]->enemy.get(), enemyList[0]);

  ManualCoroutine replay(LevelUtil::CoReplay(*data), true);
  platform::GameObject* cameras = LevelUtil::FindRootChild(*data, "ReplayCameras");
  bool killCameraShown = false;
  // Stops short of the 30 recorded frames, so the replay does not start over, but passes the kill
  // at frame 10, where the camera at child 1 takes over from the opening one.
  for (int frame = 1; frame < 25; ++frame) {
    Frames(1);
    ASSERT_TRUE(replay.MoveNext());
    killCameraShown |= cameras->transform()->GetChild(1)->gameObject()->activeSelf();
    if (frame == 20) {
      // The pose at this point is that of recorded frame 19. The tolerance is a tenth of the step
      // between frames, so a neighbouring frame would fail.
      EXPECT_NEAR(Bone("Hips")->position().x, 0.01f * 19.f, 0.001f);
    }
  }
  EXPECT_TRUE(killCameraShown);
}

// Notes where the enemy's bodies stand after the level's late update has posed them, and counts the frames in
// which something moved them before the next one: only the physics steps run in between.
class PoseWatch final : public platform::Component {
 public:
  // Before the first late update the list of poses is empty and nothing is compared. The loop
  // stops at the first body that moved, so a frame counts once however many bodies moved in it.
  void Update() override {
    for (std::size_t i = 0; i < posed.size() && i < bodies.size(); ++i) {
      if (glm::distance(bodies[i]->transform()->position(), posed[i]) > 1e-5f) {
        ++movedFrames;
        break;
      }
    }
  }
  void LateUpdate() override {
    posed.clear();
    for (const platform::Rigidbody* body : bodies) posed.push_back(body->transform()->position());
  }
  std::vector<platform::Rigidbody*> bodies;
  // Same order as the bodies, rebuilt in each late update.
  std::vector<glm::vec3> posed;
  int movedFrames = 0;
};

// A killed enemy is flung as a ragdoll; in the replay its recorders pose every part, so the physics world
// must leave those bodies where the recorders put them rather than drop them between two recorded poses.
TEST_F(LevelReplayTest, TheReplayPosesAFlungEnemyWithoutSimulatingIt) {
  Build(1);
  data->level->name = "stage_test";
  LevelUtil::StartLevel(*data, 1.f);
  driver = GameObject::Create("Driver")->AddComponent<Driver>();
  driver->fight = this;
  Enemy* enemy = enemyList[0];
  auto attack = std::make_shared<AttackData>();
  attack->enemy = enemy;
  attack->hitPosition = {0.f, 1.5f, 1.f};
  attack->hitDirection = {0.f, 1.f, 1.f};
  // The recorder is told of the kill here and the enemy is really damaged below, because this test
  // needs bodies that are flying and not just a recorded attack.
  data->level->levelRecorder->AttackEnemy(attack);
  ManualCoroutine death(enemy->CoDamage(*data, attack), true);
  // The death coroutine is stepped by hand with one frame between its steps; the 40 frames after
  // that record the fall.
  Frames(1);
  death.MoveNext();
  Frames(40);
  const std::vector<platform::Rigidbody*> bodies = enemy->GetComponentsInChildren<platform::Rigidbody>();
  ASSERT_FALSE(bodies.empty());
  // Without simulated bodies at the start, the checks after the replay would prove nothing.
  ASSERT_FALSE(bodies[0]->isKinematic()) << "the kill throws the enemy as a ragdoll";

  // Created after the driver, so that its late update sees the poses the level has just written.
  auto* watch = GameObject::Create("Watch")->AddComponent<PoseWatch>();
  watch->bodies = bodies;
  ManualCoroutine replay(LevelUtil::CoReplay(*data), true);
  for (int frame = 0; frame < 30; ++frame) {
    Frames(1);
    ASSERT_TRUE(replay.MoveNext());
  }
  EXPECT_EQ(watch->movedFrames, 0);
  for (const platform::Rigidbody* body : bodies)
    EXPECT_TRUE(body->isKinematic()) << body->gameObject()->name();
  EXPECT_EQ(platform::PhysicsSystem::ActiveStats().awakeBodies, 0);
}

TEST_F(LevelReplayTest, ARecordingOfAnotherLevelIsRefusedAndLoadsNothing) {
  // Twelve frames are enough to include the kill at frame 10, which one of the cases changes.
  Record(12);
  const ReplayRecording good = Captured();
  struct Case {
    const char* what;
    void (*change)(ReplayRecording&);
  };
  const Case cases[] = {
      {"one enemy more", [](ReplayRecording& r) { r.groupSizes.push_back(0); }},
      {"a bone less",
       [](ReplayRecording& r) {
         // The group size and the track list shrink together, so the recording stays consistent in
         // itself and differs only from the fighter's real bones.
         r.groupSizes[0] -= 1;
         r.tracks.erase(r.tracks.begin());
       }},
      {"another bone", [](ReplayRecording& r) { r.tracks[2].name = "Tail"; }},
      {"an attack on a sixth enemy", [](ReplayRecording& r) { r.attacks[0].enemyIndex = 5; }},
      {"a single frame",
       [](ReplayRecording& r) {
         r.times.resize(1);
         r.timeScales.resize(1);
       }},
  };
  const std::vector<float> recorded = data->level->levelRecorder->times();
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so the changes do not add up.
    ReplayRecording changed = good;
    c.change(changed);
    std::string error;
    EXPECT_FALSE(LevelReplay::Apply(*data, changed, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // The check has to come before the loading: after a refusal the recorder still holds the
    // level's own recording.
    EXPECT_EQ(data->level->levelRecorder->times(), recorded) << c.what;
  }
}

// The replay screen's save button keeps the replay being played as a new file under "Replays/", once.
TEST_F(LevelReplayTest, TheSaveButtonKeepsTheReplayInTheReplaysFolderOnce) {
  Record(20);
  GameObject* ui = GameObject::Create("Ui");
  GameObject* screen = GameObject::Create("Replay", ui->transform());
  screen->AddComponent<platform::RectTransform>();
  GameObject::Create("Next", screen->transform())->AddComponent<DfButton>();
  auto* save = GameObject::Create("Save", screen->transform())->AddComponent<DfButton>();
  auto* label = GameObject::Create("Label", save->transform())->AddComponent<platform::Text>();
  // The object paths are relative to the Ui object passed last.
  auto* replayScreen = AddConfigured<UiReplay>(screen, "UiReplay",
                                               {{"_root", "Replay"},
                                                {"_nextButton", "Replay/Next"},
                                                {"_saveButton", "Replay/Save"},
                                                {"_saveLabel", "Replay/Save/Label"}},
                                               ui);
  data->game->ui = AddConfigured<UiManager>(ui, "UiManager", {{"_replay", "Replay"}}, ui);
  data->game->ui->StartLevel(*data);

  ManualCoroutine replay(LevelUtil::CoReplay(*data), true);
  auto files = [this] {
    std::vector<std::filesystem::path> found;
    // The folder may not exist before the first save, and iterating over a missing directory would
    // throw.
    if (std::filesystem::exists(dir.path() / "Replays")) {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "Replays"))
        found.push_back(entry.path());
    }
    return found;
  };
  // The click is set before the step that reads it. The flush waits for the file to be written, so
  // the second click comes when the first save is complete and must not add another file.
  for (int click = 0; click < 2; ++click) {
    save->SetJustClicked(true);
    ASSERT_TRUE(replay.MoveNext());
    platform::FileWriter::Flush();
    Frames(1);  // the write's completion arrives on the main thread
  }
  const auto saved = files();
  ASSERT_EQ(saved.size(), 1u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test for the level's name.
  EXPECT_EQ(saved[0].filename().string().rfind("stage_test-", 0), 0u) << saved[0];
  EXPECT_EQ(saved[0].extension(), ".ssr");
  std::string error;
  const auto stored = ReplayFile::Decode(dir.Read("Replays/" + saved[0].filename().string()), error);
  ASSERT_TRUE(stored) << error;
  EXPECT_EQ(stored->times, data->level->levelRecorder->times());
  EXPECT_EQ(label->text(), "已保存");
  EXPECT_EQ(replayScreen->saveButton(), nullptr) << "not offered again";
}

}  // namespace
}  // namespace fight
