/*
 * Boots a small scene inside the test process, steps it frame by frame and checks the managers'
 * shared Data, the log and the save file. The fixture writes the scene and level templates to a
 * temporary content folder, and Boot() then loads and instantiates them. A test that needs another
 * save or level list must write it before calling Boot(). Play is replaced by raising flags on the
 * current level's data, after which the frames that follow carry the flow on.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/GameTypes.h"
#include "flow/BootScene.h"
#include "flow/FlowTypes.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "flow/MainManager.h"
#include "level/Level.h"
#include "level/LevelTypes.h"
#include "platform/core/GameObject.h"
#include "platform/io/PersistentData.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "presentation/PresentationTypes.h"
#include "services/ServiceTypes.h"
#include "support/SceneFixture.h"

namespace {

// A boot scene with the spine's managers and a list of seven levels (two of them "white").
class SpineTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    RegisterCoreTypes();
    RegisterServicesTypes();
    RegisterPresentationTypes();
    RegisterLevelTypes();
    RegisterFlowTypes();
    // Both roots are process-wide settings, so each test points them at its own folders and no
    // booked progress leaks into the next test.
    platform::PersistentData::SetPath(data.path());
    platform::Resources::SetContentRoot(content.path());
    // The white names sit between the others so that filtering shifts the indices: index 2 is
    // "white_a" in the raw list but "l2" once the white names are gone.
    content.Write(
        "Levels/LevelList.json",
        R"({"$type": "LevelList", "names": ["l0", "l1", "white_a", "l2", "l3", "l4", "white_b", "l5", "l6"]})");
    // Each template's root carries its folder's name, which lets a test tell from an object's name
    // which level was built.
    for (const char* name : {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "white_a", "white_b"}) {
      content.Write(std::string("Levels/") + name + "/Level.json",
                    std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Level"}]})");
    }
    // The unwired-manager test cuts pieces out of this text by exact match, so a change to the
    // spelling or spacing of "_system", "_game" or "_ui" here must be repeated there.
    content.Write("Boot.json", R"({"name": "Boot", "children": [
      {"name": "System", "components": [{"type": "SystemService", "resolutionSettings": {
        "urpAssets": [{"shadowMapResolution": 1024}, {"shadowMapResolution": 2048}], "defaultUrpDpi": 250}}]},
      {"name": "Camera", "components": [{"type": "CameraManager"}]},
      {"name": "Levels", "components": [{"type": "LevelManager", "_levelList": "Levels/LevelList"}]},
      {"name": "Effect", "components": [{"type": "EffectManager"}]},
      {"name": "Ui", "components": [{"type": "UiManager"}]},
      {"name": "Debug", "components": [{"type": "DebugManager"}]},
      {"name": "Game", "components": [{"type": "GameManager", "_camera": "Camera", "_level": "Levels",
        "_effect": "Effect", "_ui": "Ui", "_debug": "Debug"}]},
      {"name": "Main", "components": [{"type": "MainManager", "_system": "System", "_game": "Game"}]}]})");
  }
  void TearDown() override {
    platform::Resources::SetContentRoot({});
    SceneTest::TearDown();
  }

  // The enable hooks run inside this call, so data() is already filled when it returns and no
  // frame has passed yet. The scene owns the returned component. A scene with an unset manager
  // reference makes this throw ContentError.
  MainManager* Boot() {
    auto boot = platform::Resources::Load<platform::Template>("Boot");
    return InstantiateBootScene(*boot)->transform()->Find("Main")->gameObject()->GetComponent<MainManager>();
  }
  std::string Saved() const { return data.Read("SaveData/UserData/user_data.txt"); }

  test::TempDir data;
  test::TempDir content;
  test::LogCapture log;
};

TEST_F(SpineTest, StartUpLoadsTheSaveInTheEnableHookAndPlaysTheFirstLevelAtTheNextFrame) {
  MainManager* main = Boot();
  ASSERT_TRUE(main->data());
  EXPECT_TRUE(main->data()->process->initialize);
  // The spine's own lines, in this order (the service layer logs its start-up in between).
  std::vector<std::string> spine;
  for (const auto& m : log.Messages()) {
    // rfind with position 0 can match only at the start of the message, so this is a prefix test.
    if (m.rfind("[MainManager", 0) == 0 || m.rfind("[UserData", 0) == 0 || m.rfind("[GameManager", 0) == 0) {
      spine.push_back(m);
    }
  }
  EXPECT_EQ(spine, (std::vector<std::string>{"[MainManager.CoInitialize]", "[UserData.Load] Test: Default",
                                             "[GameManager.CoInitialize]"}));
  EXPECT_FALSE(Saved().empty()) << "the save file is written during start-up";

  // The initialize flag is still raised after Boot() and is lowered by this first frame, which
  // also starts the level.
  Frames(1);
  EXPECT_FALSE(main->data()->process->initialize);
  EXPECT_TRUE(log.Contains("[MainManager.CoStartGame]"));
  EXPECT_TRUE(log.Contains("[GameManager.CoStartLevel] Level:0"));
  EXPECT_TRUE(log.Contains("Levels/l0/Level"));
  ASSERT_TRUE(main->data()->level->root);
  EXPECT_EQ(main->data()->level->name, "l0");
  EXPECT_EQ(main->data()->game->maxLevel, 7) << "white levels are filtered out";
}

TEST_F(SpineTest, OutcomesAreBookedAndTheNextAttemptStartsInTheSameFrame) {
  MainManager* main = Boot();
  Frames(2);
  Data& d = *main->data();
  auto first = d.level;
  // The end screens wait on real time first; the log keeps only the frame in which the attempt changes.
  auto untilNextAttempt = [&] {
    const auto before = d.level;
    // The limit of 40 frames turns a flow that never moves on into failed checks below instead of
    // an endless loop.
    for (int frame = 0; frame < 40 && d.level == before; ++frame) {
      log.Clear();
      Frames(1);
    }
  };

  first->cleared = true;
  untilNextAttempt();
  EXPECT_EQ(d.user->level, 1);
  EXPECT_EQ(d.user->totalLevel, 1);
  EXPECT_EQ(Saved(), "{\"level\":1,\"totalLevel\":1,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
  // The log was cleared before the last frame, so finding both this message and the next level's
  // start proves that they came in one frame.
  EXPECT_TRUE(log.Contains("インステを表示します"));
  EXPECT_TRUE(log.Contains("[GameManager.CoStartLevel] Level:1")) << "no empty frame between attempts";
  EXPECT_NE(d.level, first);
  EXPECT_EQ(d.level->name, "l1");

  // Goes through pointers to members, raising one flag per pass. d.level is read afresh each time
  // because every attempt has its own level data.
  for (bool LevelData::*outcome : {&LevelData::failed, &LevelData::retry}) {
    d.level.get()->*outcome = true;
    untilNextAttempt();
    EXPECT_EQ(d.user->level, 1) << "a failure or a restart plays the same level again";
    EXPECT_EQ(d.level->name, "l1");
    EXPECT_TRUE(log.Contains("[GameManager.CoStartLevel] Level:1"));
  }
  Frames(1);
  EXPECT_EQ(app->scene().Find("Boot/Levels")->transform()->childCount(), 1)
      << "the previous level is destroyed";
}

// While a won level's replay plays, the level after it is built, asleep; the next attempt wakes that very
// instance, although the win is booked and the interstitial shown in the frames before it starts.
TEST_F(SpineTest, TheReplayOfAWonLevelBuildsTheNextLevelAndTheNextAttemptWakesIt) {
  MainManager* main = Boot();
  Frames(2);
  Data& d = *main->data();
  auto first = d.level;
  // Only the replay flag is raised. The attempt is not cleared yet, so d.level has to stay the
  // same while the next level is built.
  first->replay = true;
  // This reference tests false once its object is destroyed, which is how the later checks notice
  // a prepared level that was thrown away.
  platform::Ref<platform::GameObject> prepared;
  for (int frame = 0; frame < 20 && !prepared; ++frame) {
    // Finishing pending loads before each frame keeps the outcome independent of how fast the
    // files are read.
    platform::Resources::FinishAsyncLoads();
    Frames(1);
    const platform::GameObject* holder = app->scene().Find("Boot/Levels/PreparedLevel");
    if (holder && holder->transform()->childCount() > 0)
      prepared = holder->transform()->GetChild(0)->gameObject();
  }
  ASSERT_TRUE(prepared) << "nothing was built during the replay";
  EXPECT_EQ(prepared->name(), "l1");
  EXPECT_FALSE(prepared->activeInHierarchy());
  EXPECT_EQ(d.level, first);
  // The frames between the booking of the win and the next attempt (an interstitial) still show this level.
  ++d.user->level;
  // The saved level is now 1 while l0 is still shown. Choosing "saved level plus one" at this
  // point would give l2 and discard the l1 already built.
  Frames(3);
  EXPECT_TRUE(prepared) << "the booked progress must not make the level after next the one to build";
  // Taken back because clearing the level below books the win itself; otherwise it would count
  // twice and l2 would come next.
  --d.user->level;

  first->cleared = true;
  for (int frame = 0; frame < 40 && d.level == first; ++frame) Frames(1);
  ASSERT_NE(d.level, first);
  EXPECT_EQ(d.level->name, "l1");
  ASSERT_TRUE(d.level->root);
  ASSERT_TRUE(prepared) << "the built level was thrown away";
  // Comparing the object and not just its name shows that the prepared instance was woken, not a
  // second l1 built.
  EXPECT_EQ(d.level->root->gameObject(), prepared.get());
  EXPECT_TRUE(prepared->activeInHierarchy());
}

TEST_F(SpineTest, LevelNumbersWrapAndWhitePlayersGetOnlyWhiteLevels) {
  data.Write("SaveData/UserData/user_data.txt", R"({"level":9,"totalLevel":9})");
  MainManager* main = Boot();
  Frames(1);
  EXPECT_EQ(main->data()->level->name, "l2") << "9 modulo 7 names is index 2";

  auto* levels = app->scene().Find("Boot/Levels")->GetComponent<LevelManager>();
  // A separate Data with the white flag set re-initializes the same manager, which must then
  // filter the list the other way.
  Data white;
  white.user->testWhite = true;
  levels->Initialize(white);
  EXPECT_EQ(levels->levelList().names, (std::vector<std::string>{"white_a", "white_b"}));
  // With two names, 3 modulo 2 is 1. For -7 the C++ remainder is -1, which has to be brought up to
  // 1, again "white_b".
  EXPECT_EQ(levels->GetLevelName(3), "white_b");
  // Any stored number names a level of the list, negative ones included.
  EXPECT_EQ(levels->GetLevelName(-7), "white_b");
  // The smallest 32-bit value is even, so it lands on index 0. It has no positive counterpart, so
  // negating it first would overflow.
  EXPECT_EQ(levels->GetLevelName(std::numeric_limits<std::int32_t>::min()), "white_a");
}

TEST_F(SpineTest, NegativeProgressIsKeptAsideAndTheGameStartsFromTheFirstLevel) {
  data.Write("SaveData/UserData/user_data.txt", R"({"level":-5,"totalLevel":-1})");
  MainManager* main = Boot();
  Frames(1);
  ASSERT_TRUE(main->data()->level);
  EXPECT_EQ(main->data()->level->name, "l0");
  // The rejected save is kept unchanged under a ".bad" name.
  EXPECT_EQ(data.Read("SaveData/UserData/user_data.txt.bad"), R"({"level":-5,"totalLevel":-1})");
}

TEST_F(SpineTest, AnUnwiredManagerStopsTheBootSceneBeforeItStarts) {
  // Each case edits this intact copy, so exactly one reference is unset at a time.
  const std::string wired = content.Read("Boot.json");
  struct Case {
    const char* set;
    const char* unset;
    const char* problem;
  };
  for (const Case& c :
       {Case{R"("_system": "System", )", "", "Boot/Main: MainManager does not set _system"},
        Case{R"(, "_game": "Game")", "", "Boot/Main: MainManager does not set _game"},
        Case{R"("_ui": "Ui")", R"("_ui": null)", "Boot/Game: GameManager does not set _ui"}}) {
    std::string boot = wired;
    boot.replace(boot.find(c.set), std::string(c.set).size(), c.unset);
    content.Write("Boot.json", boot);
    // Drops the loaded templates so that the next Boot() reads the rewritten file and not the
    // scene from the previous case.
    platform::Resources::UnloadAll();
    log.Clear();
    try {
      Boot();
      ADD_FAILURE() << "no error for " << c.problem;
    } catch (const platform::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("Boot.json: " + std::string(c.problem)), std::string::npos)
          << e.what();
    }
    // The failed boot must leave no half-built objects, or they would still be there for the next
    // case.
    EXPECT_EQ(app->scene().objectCount(), 0u) << c.problem;
    EXPECT_FALSE(log.Contains("[MainManager.CoInitialize]")) << "no start-up hook ran";
  }
}

TEST_F(SpineTest, AnUnplayableLevelListStopsTheProgramWithItsReason) {
  content.Write("Levels/LevelList.json", R"({"$type": "LevelList", "names": ["missing"]})");
  // A list naming a level without a template does not make Boot() throw; the error surfaces in the
  // following frames as a quit request with status 1.
  Boot();
  Frames(3);
  EXPECT_TRUE(app->quitRequested());
  EXPECT_EQ(app->exitStatus(), 1);
  EXPECT_NE(app->exitReason().find("missing"), std::string::npos);
}

}  // namespace
