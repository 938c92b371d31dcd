/*
 * Takes the UI template through level cycles and checks what the player sees: label text and
 * colour, which screens are up, how long they wait and which button gets a tap. The UiManager
 * tests boot a template, call Initialize, then StartLevel, the clear or fail routine and
 * StartReplay as the case needs, with the routines stepped by hand through ManualCoroutine. Level
 * counts come from the fixture's Data, and screens are found by path below `root`. LevelComplete
 * is tested apart, on a canvas of its own.
 */
#include <functional>

#include <limits>

#include <gtest/gtest.h>

#include "core/Data.h"
#include "core/ManualCoroutine.h"
#include "input/DfButton.h"
#include "input/InputTypes.h"
#include "platform/core/Time.h"
#include "platform/io/PersistentData.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFixture.h"
#include "presentation/LevelComplete.h"
#include "presentation/PresentationTypes.h"
#include "presentation/UiLevel.h"
#include "presentation/UiManager.h"
#include "presentation/UiReplay.h"

using namespace platform;

namespace {

// Runs a test's callback inside the engine's Update, so button states are read at the moment game
// code would read them.
class Watch final : public Component {
 public:
  void Update() override {
    if (onUpdate) onUpdate();
  }
  std::function<void()> onUpdate;
};

// The shipped level screens ("Prefabs/Boot/Ui") on a 1080 x 1920 screen.
class UiManagerTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterInputTypes();
    RegisterPresentationTypes();
    PersistentData::SetPath(dataDir.path());
    data = std::make_unique<Data>();
  }
  void TearDown() override {
    // The time scale is global, and a test may end with the game slowed to 1/1200; the next one
    // must start at normal speed.
    Time::SetTimeScale(1.f);
    UiTest::TearDown();
  }

  // Returns null if the template does not load. `root` is kept for the path lookups below, so Boot
  // has to come before them.
  UiManager* Boot(const char* path = "Prefabs/Boot/Ui") {
    auto ui = Resources::Load<Template>(path);
    if (!ui) return nullptr;
    root = ui->Instantiate();
    return root->GetComponent<UiManager>();
  }
  GameObject* Find(const char* path) const { return root->transform()->Find(path)->gameObject(); }
  bool Shown(const char* path) const { return Find(path)->activeInHierarchy(); }
  Text* Label() const { return Find("Level")->GetComponent<Text>(); }
  glm::vec2 Centre(const char* path) const {
    glm::vec3 c[4];
    Find(path)->GetComponent<RectTransform>()->GetWorldCorners(c);
    // Corners 0 and 2 lie opposite each other, so their mean is the middle.
    return glm::vec2(c[0] + c[2]) * 0.5f;
  }

  test::TempDir dataDir;
  test::TempDir content;
  std::unique_ptr<Data> data;
  GameObject* root = nullptr;
};

TEST_F(UiManagerTest, TheLabelCountsClearedLevelsAndTakesTheReplayColourUntilTheNextLevel) {
  UiManager* ui = Boot();
  ASSERT_NE(ui, nullptr);
  ui->Initialize(*data);
  // A total of 4 makes the label read 5, the level now being played; the level index 1 does not
  // show in it.
  data->user->totalLevel = 4;
  data->user->level = 1;
  data->level->name = "stage_white_01";
  ui->StartLevel(*data);
  EXPECT_EQ(Label()->text(), "关卡 5");
  const glm::vec4 play = Label()->color();

  ui->StartReplay();
  EXPECT_EQ(Label()->text(), "关卡 5");
  EXPECT_NE(Label()->color(), play);

  data->user->totalLevel = 5;
  ui->StartLevel(*data);
  EXPECT_EQ(Label()->text(), "关卡 6");
  EXPECT_EQ(Label()->color(), play);

  // Adding one to this total would overflow, so the label shows the limit itself.
  data->user->totalLevel = std::numeric_limits<std::int32_t>::max();
  ui->StartLevel(*data);
  EXPECT_EQ(Label()->text(), "关卡 2147483647") << "the count stops at its limit";
}

TEST_F(UiManagerTest, ScreensFollowTheCycleOfAttemptsAndTheHeaderOnlyInDevelopment) {
  for (bool editor : {false, true}) {
    UiManager* ui = Boot();
    data->game->editorMode = editor;
    ui->Initialize(*data);
    EXPECT_EQ(Shown("Header"), editor);
    EXPECT_EQ(ui->header(), Find("Header"));
    EXPECT_FALSE(Shown("Success"));
    EXPECT_FALSE(Shown("Failed"));
    EXPECT_FALSE(Shown("Replay/Root"));

    ui->StartLevel(*data);
    EXPECT_TRUE(Shown("RetryButton"));
    // The routine has already started here: its screen is up before MoveNext is called.
    ManualCoroutine clear(ui->CoClearLevel(*data), true);
    EXPECT_TRUE(Shown("Success"));
    ui->StartReplay();
    EXPECT_FALSE(Shown("Success"));
    EXPECT_FALSE(Shown("RetryButton"));
    EXPECT_TRUE(Shown("Replay/Root"));
    ASSERT_NE(ui->replay(), nullptr);
    EXPECT_EQ(ui->replay()->nextButton(), Find("Replay/Root/NextButton")->GetComponent<DfButton>());

    ManualCoroutine fail(ui->CoFailLevel(*data), true);
    EXPECT_TRUE(Shown("Failed"));
    ui->StartLevel(*data);
    EXPECT_FALSE(Shown("Failed"));
    EXPECT_FALSE(Shown("Replay/Root"));
    EXPECT_TRUE(Shown("RetryButton"));
    // Both rounds share one Data but boot their own template, so the old tree is removed before
    // the next one is made.
    DestroyImmediate(root);
  }
}

TEST_F(UiManagerTest, EndScreensWaitInRealTimeWhileTheGameIsSlowed) {
  struct Case {
    const char* screen;
    float seconds;
  };
  for (const Case& c : {Case{"Failed", 3.f}, Case{"Success", 2.f}}) {
    UiManager* ui = Boot();
    ui->Initialize(*data);
    ui->StartLevel(*data);
    // At this scale three seconds of game time would last an hour, so the bounds below can be met
    // just by a wait on the unscaled clock.
    Time::SetTimeScale(1.f / 1200.f);
    app->Frame();
    const double start = Time::unscaledTime();
    const bool fail = std::string(c.screen) == "Failed";
    ManualCoroutine flow(fail ? ui->CoFailLevel(*data) : ui->CoClearLevel(*data), true);
    int frames = 0;
    while (flow.MoveNext()) {
      EXPECT_TRUE(Shown(c.screen));
      app->Frame();
      // A routine that never ends fails here instead of hanging the run.
      ASSERT_LT(++frames, 1000);
    }
    const double waited = Time::unscaledTime() - start;
    EXPECT_GE(waited, c.seconds) << c.screen;
    EXPECT_LE(waited, c.seconds + frameDelta) << c.screen;
    EXPECT_TRUE(Shown(c.screen)) << "stays up after the wait";
    DestroyImmediate(root);
  }
}

TEST_F(UiManagerTest, TheDamageFlashRisesToAQuarterRedAndFadesOnGameTime) {
  UiManager* ui = Boot();
  ui->Initialize(*data);
  frameDelta = 0.02f;
  app->SetFixedFrameDelta(frameDelta);
  auto* image = Find("DamageImage")->GetComponent<Image>();
  ui->Damage();
  EXPECT_TRUE(Shown("DamageImage"));
  float peak = 0.f;
  // Ten frames of 0.02 s make 0.2 s: enough to reach the peak, not enough to fade out.
  for (int i = 0; i < 10; ++i) {
    app->Frame();
    peak = std::max(peak, image->color().a);
    EXPECT_EQ(glm::vec3(image->color()), glm::vec3(1.f, 0.f, 0.f));
  }
  EXPECT_FLOAT_EQ(peak, 0.25f);
  EXPECT_TRUE(Shown("DamageImage"));
  Time::SetTimeScale(0.f);
  // Fifty frames are a full second of real time, longer than the whole flash, which has to be gone
  // after 0.2 s plus 0.3 s of game time.
  Frames(50);
  EXPECT_TRUE(Shown("DamageImage")) << "stopped game time holds the flash";
  Time::SetTimeScale(1.f);
  Frames(15);
  EXPECT_FALSE(Shown("DamageImage"));
}

TEST_F(UiManagerTest, TheRetryAndNextButtonsTakeTapsAboveAFullScreenPressArea) {
  UiManager* ui = Boot();
  ui->Initialize(*data);
  ui->StartLevel(*data);
  // The fighter's press area: a full-screen, invisible button on a canvas below the level screens.
  Canvas* handles = MakeCanvas("Handles", 0);
  GameObject* area = MakeRect(handles->transform(), "PressArea", {0.f, 0.f}, {1080.f, 1920.f});
  // Alpha zero draws nothing, but the image still takes presses across the whole screen.
  area->AddComponent<Image>()->SetColor(glm::vec4(0.f));
  DfButton* pressArea = area->AddComponent<DfButton>();
  // Read in an Update, as the level does.
  std::vector<std::string> seen;
  auto* watch = GameObject::Create("Watch")->AddComponent<Watch>();
  watch->onUpdate = [&] {
    if (ui->retryButton()->justClicked()) seen.push_back("retry");
    if (pressArea->justPointerDown()) seen.push_back("area");
    if (ui->replay()->nextButton()->justClicked()) seen.push_back("next");
  };
  app->Frame();

  Tap(Centre("RetryButton"));
  app->Frame();
  // The middle of the 1080 x 1920 screen, away from the retry button, so the press reaches the
  // area below.
  Tap({540.f, 960.f});
  app->Frame();
  ui->StartReplay();
  app->Frame();
  Tap(Centre("Replay/Root/NextButton"));
  app->Frame();
  // Exact equality also shows what must not happen: a retry or next tap that leaked through to the
  // area would add another "area".
  EXPECT_EQ(seen, (std::vector<std::string>{"retry", "area", "next"}));
}

TEST_F(UiManagerTest, AHalfWiredTemplateIsReportedAndTheCycleStillRuns) {
  test::LogCapture log;
  content.Write("Ui.json", R"({"name": "Ui", "components": [{"type": "Canvas"},
    {"type": "UiManager", "_level": "Level"}],
    "children": [{"name": "Level", "components": [{"type": "Text"}, {"type": "UiLevel", "_text": "Level"}]}]})");
  Resources::SetContentRoot(content.path());
  UiManager* ui = Boot("Ui");
  Resources::SetContentRoot({});
  ASSERT_NE(ui, nullptr);
  ui->Initialize(*data);
  EXPECT_TRUE(log.Contains("[UiManager.Initialize] the UI template does not set _retryButton"));
  EXPECT_TRUE(log.Contains("the UI template does not set _replay"));
  // The unset references cost a log line each, not the cycle: the calls below have to cope without
  // a retry button or a replay screen.
  ui->StartLevel(*data);
  ui->StartReplay();
  ManualCoroutine fail(ui->CoFailLevel(*data), true);
  ui->Damage();
  app->Frame();
  EXPECT_EQ(ui->retryButton(), nullptr);
  EXPECT_EQ(Label()->text(), "关卡 1");
}

TEST_F(UiManagerTest, LevelCompleteStartsHiddenAndShowsItsImage) {
  auto* go = MakeRect(MakeCanvas()->transform(), "Complete", {0.f, 0.f}, {100.f, 100.f});
  auto* image = go->AddComponent<Image>();
  auto* complete = go->AddComponent<Vorlan::HyperCasual::LevelComplete>();
  complete->image = image;
  EXPECT_TRUE(image->enabled());
  // The component hides its image in the first frame, not when it is added.
  app->Frame();
  EXPECT_FALSE(image->enabled());
  complete->Show();
  EXPECT_TRUE(image->enabled());
  complete->Hide();
  EXPECT_FALSE(image->enabled());
}

}  // namespace
