// The state the web build hands to the page: where the handles, the marker and the buttons are in CSS pixels
// of the canvas, and what the game and its save file say.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PlayedGame.h"
#include "app/WebProbe.h"
#include "platform/io/PersistentData.h"
#include "support/SceneFixture.h"

namespace {

// The picture is scaled by the smaller of the two side ratios and centred, and y is flipped
// because the screen counts up from the bottom while CSS counts down. A 540 x 1170 screen on a 390
// x 585 canvas has ratios 0.72 and 0.5, so the picture is 270 wide with a bar of (390 - 270) / 2 =
// 60 on either side, and the point (0, 0) lands at (60, 585).
TEST(ScreenToCanvasCss, MapsTheLetterboxedScreenOntoTheCanvasTopDown) {
  const struct {
    const char* what;
    glm::vec2 content, css, point, expected;
  } cases[] = {
      {"bottom left of a half-size canvas", {540, 1170}, {270, 585}, {0, 0}, {0, 585}},
      {"top right of a half-size canvas", {540, 1170}, {270, 585}, {540, 1170}, {270, 0}},
      {"a wider canvas has bars left and right", {540, 1170}, {390, 585}, {0, 0}, {60, 585}},
      {"the centre of a wider canvas", {540, 1170}, {390, 585}, {270, 585}, {195, 292.5f}},
      {"a taller canvas has bars above and below", {540, 1170}, {270, 700}, {0, 1170}, {0, 57.5f}},
      {"a larger canvas scales up", {390, 844}, {780, 1688}, {100, 44}, {200, 1600}},
      {"no screen yet: the origin", {0, 0}, {390, 844}, {10, 10}, {0, 0}},
  };
  for (const auto& c : cases) {
    const glm::vec2 at = ScreenToCanvasCss(c.point, c.content, c.css);
    EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.what;
  }
}

TEST(ReadSavedLevel, ReadsTheSaveFileQuietlyAndGivesNothingForADamagedOne) {
  test::TempDir folder;
  platform::PersistentData::SetPath(folder.path());
  test::LogCapture log;
  EXPECT_EQ(ReadSavedLevel(), std::nullopt) << "no save file yet";
  const struct {
    const char* text;
    // Zero is a real answer, the first level; nullopt stands for no usable level.
    std::optional<std::int32_t> level;
  } cases[] = {
      {R"({"level":4,"totalLevel":9,"drawLineVibration":false,"test":"Default"})", 4},
      {R"({"totalLevel":2})", 0},  // a save without the member starts at the first level
      {R"({"level":-3})", std::nullopt},
      {R"({"level":"2"})", std::nullopt},
      {"[1]", std::nullopt},
      {"{\"level\":", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The rounds overwrite one file, so an answer kept from an earlier read would show up as a
    // mismatch, such as 4 where 0 is expected.
    folder.Write("SaveData/UserData/user_data.txt", c.text);
    EXPECT_EQ(ReadSavedLevel(), c.level) << c.text;
  }
  // The game reports a damaged save once, when it loads it; the probe reads it again and again.
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}

// What the page would see of frame after frame of the bot's play.
class WebProbeInPlay : public testing::Test {
 protected:
  // Has to come before Frame(), which runs the game made here. The probe gets one callback to
  // publish through and one to ask for the canvas size.
  void Play(const std::string& autoplay) {
    bench::PlayedGame::Options options;
    options.folderName = "slowstrike-web-probe";
    options.autoplay = autoplay;
    game = std::make_unique<bench::PlayedGame>(options);
    game->app().AddSystem<WebProbe>([this](const std::string& json) { published = json; },
                                    [this] { return canvas; });
  }
  // Parses whatever the probe published last; an empty string makes the parser throw, so the probe
  // must have published by the end of the first frame.
  nlohmann::json Frame() {
    game->Frame();
    return nlohmann::json::parse(published);
  }
  // A point that is not shown comes as null, which fails the array test before anything is
  // indexed; points on the canvas edge count as inside.
  bool Inside(const nlohmann::json& point) const {
    return point.is_array() && point.size() == 2 && point[0] >= 0.f && point[0] <= canvas.x &&
           point[1] >= 0.f && point[1] <= canvas.y;
  }

  std::unique_ptr<bench::PlayedGame> game;
  glm::vec2 canvas{270.f, 585.f};  // half the emulated screen, in CSS pixels
  std::string published;
};

TEST_F(WebProbeInPlay, SaysTheBlowLandedBeforeTheFailScreen) {
  Play("idle");
  nlohmann::json state = Frame();
  bool hit = false;
  // At most 3600 frames, so a game that never fails ends in the checks below instead of a hang.
  for (int frame = 0; frame < 60 * 60 && state["screen"] != "Failed"; ++frame) {
    state = Frame();
    // Remembered across frames, because the flag need not be set any more in the state that shows
    // the fail screen.
    hit = hit || state["fighterHit"] == true;
    EXPECT_NE(state["screen"], "Success");
  }
  EXPECT_EQ(state["screen"], "Failed");
  EXPECT_TRUE(hit);
  EXPECT_EQ(state["savedLevel"], 0) << "a lost level is no progress";
}

TEST_F(WebProbeInPlay, FollowsAWonLevelFromTheHandlesToTheSavedProgress) {
  Play("win");
  const nlohmann::json first = Frame();
  EXPECT_EQ(first["level"], 0);
  EXPECT_EQ(first["savedLevel"], 0);
  EXPECT_EQ(first["screen"], "");
  EXPECT_EQ(first["canvas"], nlohmann::json::parse("[270.0, 585.0]"));
  std::string firstLevel;

  bool sawMoment = false;
  bool sawHold = false;
  bool sawSuccess = false;
  bool sawNext = false;
  nlohmann::json state = first;
  // Reads state and firstLevel by reference, so it judges the newest frame. An empty name does not
  // count as a level, which keeps the loop running while none is named.
  auto nextLevelStarted = [&] {
    return state["savedLevel"] == 1 && state["levelName"] != "" && state["levelName"] != firstLevel;
  };
  for (int frame = 0; frame < 60 * 120 && !nextLevelStarted(); ++frame) {
    state = Frame();
    if (firstLevel.empty()) firstLevel = state["levelName"];
    EXPECT_NE(state["screen"], "Failed") << "frame " << state["frame"];
    EXPECT_EQ(state["fighterHit"], false) << "frame " << state["frame"];
    if (state["ikMoment"] == true && state["handleHeld"] == false && state["handles"].size() > 1 &&
        !sawMoment) {
      sawMoment = true;
      for (const auto& handle : state["handles"]) EXPECT_TRUE(Inside(handle)) << state.dump();
      EXPECT_TRUE(Inside(state["marker"])) << state.dump();
      EXPECT_TRUE(Inside(state["enemyBody"])) << state.dump();
    }
    if (state["handleHeld"] == true) {
      sawHold = true;
      EXPECT_EQ(state["handles"].size(), 1u) << "the other handles hide while one is held: " << state.dump();
    }
    // Updated before the button is looked at, so a button that appears in the same frame as the
    // success screen still passes.
    sawSuccess = sawSuccess || state["screen"] == "Success";
    if (state["nextButton"].is_array() && !sawNext) {
      sawNext = true;
      EXPECT_TRUE(sawSuccess) << "the replay follows the success screen";
      // The button sits low on the screen, left of the middle: the canvas is read top down.
      EXPECT_TRUE(Inside(state["nextButton"])) << state.dump();
      EXPECT_GT(state["nextButton"][1], canvas.y / 2.f) << state.dump();
      EXPECT_LT(state["nextButton"][0], canvas.x / 2.f) << state.dump();
    }
    // Holds from the first sight of the button to the end of the loop, also in frames where the
    // button itself is gone.
    if (sawNext) {
      EXPECT_EQ(state["marker"], nullptr) << "no weak point is shown in the replay";
    }
  }
  EXPECT_TRUE(sawMoment);
  EXPECT_TRUE(sawHold);
  EXPECT_TRUE(sawSuccess);
  EXPECT_TRUE(sawNext);
  ASSERT_EQ(state["savedLevel"], 1) << state.dump();
  EXPECT_EQ(state["level"], 1);
  EXPECT_TRUE(nextLevelStarted()) << state.dump();
}

}  // namespace
