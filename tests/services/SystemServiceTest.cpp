/*
 * Follows the system service through whole runs on a scratch data folder: the stored record and
 * its repair, test groups, play time, level events, exception reports, the store review, vibration
 * and overlays. ManualStart loads or creates the record; frames then add play time, and the
 * service writes the record back at set moments. The tests compare the record in memory,
 * `system->saveData`, with the saved one that `Stored` parses. Destroying the application saves
 * too, so a test that plants its own record destroys the old application first and writes the
 * preferences afterwards.
 */
#include <chrono>

#include "platform/core/Log.h"
#include "services/DateTimeText.h"
#include "services/ServiceFixture.h"

using Vorlan::HyperCasual::AbTestEntry;
using Vorlan::HyperCasual::SaveData;
using Vorlan::HyperCasual::SystemService;

namespace {

using ServiceTest = servicetest::ServiceTest;

TEST_F(ServiceTest, FirstStartCreatesTheRecordAndDrawsTheGroupsOnce) {
  int assigned = 0;
  // The callback reports that groups were drawn, so it must run in this first start and not in the
  // second one below.
  MakeService().ManualStart({{0, "df", {"Default"}}}, [&] { ++assigned; });
  const SaveData stored = Stored();
  EXPECT_EQ(stored.msaa, 1);
  EXPECT_FLOAT_EQ(stored.urpDpi, 250.f);
  EXPECT_TRUE(stored.vibrationEnabled);
  EXPECT_TRUE(stored.soundEnabled);
  EXPECT_TRUE(stored.testGroupAssigned);
  EXPECT_EQ(stored.testGroupValues, std::vector<std::string>{"df_Default"});
  const auto firstOpen = Vorlan::DateTimeText::ParseGeneral(stored.firstOpenTime);
  ASSERT_TRUE(firstOpen) << stored.firstOpenTime;
  // The stored text holds whole seconds, so up to a second is lost to it; two seconds also leave
  // room for the run itself.
  EXPECT_LT(std::abs(platform::WallClock::SecondsBetween(*firstOpen, platform::WallClock::Now())), 2.0);
  EXPECT_EQ(assigned, 1);

  // The next run keeps the groups, even for an entry that a later version adds.
  app.reset();
  StartApp();
  MakeService().ManualStart({{0, "df", {"Other"}}, {1, "new", {"x"}}}, [&] { ++assigned; });
  EXPECT_EQ(system->saveData->testGroupValues, std::vector<std::string>{"df_Default"});
  EXPECT_EQ(assigned, 1);
}

TEST_F(ServiceTest, AStoredRecordIsRepairedAndACorruptOneIsKeptAside) {
  // The first record has unusable numbers but is otherwise readable, so it is repaired in place.
  // The other two, a field of the wrong type and text that is no JSON, are given up as a whole.
  const std::pair<const char*, bool> cases[] = {
      {R"({"totalPlayTime":12.5,"msaa":0,"urpDpi":0,"testGroupAssigned":true,"firstOpenTime":"1/2/2026 3:04:05 PM"})",
       false},
      {R"({"totalPlayTime":"twelve"})", true},
      {"{not json", true},
  };
  for (const auto& [text, corrupt] : cases) {
    app.reset();  // the service of the previous case saves its record as it goes
    platform::PreferenceStore::DeleteAll();
    platform::PreferenceStore::SetString(SystemService::playerPrefsSaveDataKey, text);
    StartApp();
    StartService();
    const SaveData& record = *system->saveData;
    EXPECT_EQ(record.msaa, 1);
    EXPECT_FLOAT_EQ(record.urpDpi, 250.f);
    // The unreadable text is kept word for word under a second key, and a new record with its own
    // first-open time takes its place.
    if (corrupt) {
      EXPECT_EQ(platform::PreferenceStore::GetString(SystemService::playerPrefsBadSaveDataKey), text);
      EXPECT_DOUBLE_EQ(record.totalPlayTime, 0.0);
      EXPECT_FALSE(record.firstOpenTime.empty());
    } else {
      EXPECT_DOUBLE_EQ(record.totalPlayTime, 12.5);
      EXPECT_EQ(record.firstOpenTime, "1/2/2026 3:04:05 PM");
      EXPECT_FALSE(platform::PreferenceStore::HasKey(SystemService::playerPrefsBadSaveDataKey));
    }
  }
}

TEST_F(ServiceTest, AFieldOutsideItsRangeFallsBackAloneAndIsLogged) {
  // Besides negative values and sample counts that are not allowed, the list holds numbers too
  // large for their field: 18446744073709551615 is 2^64 - 1, and 1e308 is beyond a float.
  const std::pair<const char*, const char*> cases[] = {
      {R"("msaa":-4)", "msaa"},
      {R"("msaa":3)", "msaa"},
      {R"("msaa":64)", "msaa"},
      {R"("msaa":18446744073709551615)", "msaa"},
      {R"("totalPlayTime":-5)", "totalPlayTime"},
      {R"("urpDpi":-1)", "urpDpi"},
      {R"("urpDpi":1e308)", "urpDpi"},
      {R"("interstitialCount":-1)", "interstitialCount"},
      {R"("rewardedCount":-2147483648)", "rewardedCount"},
  };
  for (const auto& [member, name] : cases) {
    // Every field first gets a good value and the bad member is appended last. The key then stands
    // twice in the object, and the later one counts.
    const std::string text =
        std::string(R"({"totalPlayTime":30,"msaa":2,"urpDpi":300,"interstitialCount":4,)") +
        R"("rewardedCount":5,"testGroupAssigned":true,"firstOpenTime":"x",)" + member + "}";
    app.reset();  // the service of the previous case saves its record as it goes
    platform::PreferenceStore::DeleteAll();
    platform::PreferenceStore::SetString(SystemService::playerPrefsSaveDataKey, text);
    StartApp();
    // Cleared here so that the message looked for below comes from this case's start.
    log.lines.clear();
    StartService();
    const SaveData& record = *system->saveData;
    const std::string field = name;
    // The field named falls back to a new record's value; every other one keeps what was stored.
    EXPECT_DOUBLE_EQ(record.totalPlayTime, field == "totalPlayTime" ? 0.0 : 30.0) << member;
    EXPECT_EQ(record.msaa, field == "msaa" ? 1 : 2) << member;
    EXPECT_FLOAT_EQ(record.urpDpi, field == "urpDpi" ? 250.f : 300.f) << member;
    EXPECT_EQ(record.interstitialCount, field == "interstitialCount" ? 0 : 4) << member;
    EXPECT_EQ(record.rewardedCount, field == "rewardedCount" ? 0 : 5) << member;
    // "x" is no date, yet it survives, which shows that the record was repaired and not replaced
    // by a new one.
    EXPECT_EQ(record.firstOpenTime, "x") << "the record is kept: " << member;
    EXPECT_TRUE(log.Contains("the service record's \"" + field + "\"")) << member;
    EXPECT_FALSE(platform::PreferenceStore::HasKey(SystemService::playerPrefsBadSaveDataKey)) << member;
  }
}

TEST_F(ServiceTest, GroupsAreAppendedInEntryOrderAndReadByPrefix) {
  // Entry 2 comes first, so places 0 and 1 are filled with empty text and b_x lands at 2. Entry 0
  // then finds the list already longer and is appended at place 3 instead of going to 0. The entry
  // without values adds nothing but a log line.
  StartService({{2, "b", {"x"}}, {0, "df", {"Default"}}, {3, "none", {}}});
  EXPECT_EQ(system->saveData->testGroupValues, (std::vector<std::string>{"", "", "b_x", "df_Default"}));
  EXPECT_TRUE(log.Contains("SystemService.InitializeAbTest(): Entry has no value. index=3 prefix=none"));
  EXPECT_TRUE(system->saveData->testGroupAssigned);

  system->saveData->testGroupValues = {"df_Default", "flag_ON", "n_42", "f_1.5", "bad_zz"};
  EXPECT_EQ(system->GetTestGroupStringValue(0, "df", "dflt"), "Default");
  // The prefix must match everything before the underscore: "d" does not match "df_Default". A
  // wrong prefix or an index past the end gives the default.
  EXPECT_EQ(system->GetTestGroupStringValue(0, "d", "dflt"), "dflt");
  EXPECT_EQ(system->GetTestGroupStringValue(9, "df", "dflt"), "dflt");
  EXPECT_FALSE(system->GetTestGroupRawValue(9));
  EXPECT_TRUE(system->GetTestGroupBoolValue(1, "flag", false));
  // "zz" is neither a truth value nor a number, so the caller's default comes back.
  EXPECT_TRUE(system->GetTestGroupBoolValue(4, "bad", true));
  EXPECT_EQ(system->GetTestGroupIntValue(2, "n", -1), 42);
  EXPECT_EQ(system->GetTestGroupIntValue(4, "bad", -1), -1);
  EXPECT_FLOAT_EQ(system->GetTestGroupFloatValue(3, "f", 0.f), 1.5f);
}

TEST_F(ServiceTest, TheGroupsReachAnalyticsAsUserPropertiesBeforeTheFirstEvent) {
  StartService();
  // A second is enough for the ad SDK and the analytics check to answer, each after 0.05 s, and
  // for the queued events to be written.
  Seconds(1.f);
  const auto events = data.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["type"], "attribution");  // the tracker starts with the ad SDK, not through analytics
  auto first = std::find_if(events.begin(), events.end(), [](auto& e) { return e["type"] != "attribution"; });
  ASSERT_NE(first, events.end());
  EXPECT_EQ((*first)["type"], "user_property");
  EXPECT_EQ((*first)["name"], "test_group_0");
  EXPECT_EQ((*first)["value"], "df_Default");
  EXPECT_EQ(EventsNamed("app_open").size(), 1u);
}

TEST_F(ServiceTest, PlayTimeReachesTheDiskEveryMinuteOnPauseAndOnQuit) {
  settings.initDelay = 1e6f;  // nothing else of the start-up saves meanwhile
  StartApp();
  StartService();
  // Parses the preferences file itself instead of asking the preference store, so it sees what has
  // really reached the disk.
  auto onDisk = [&] {
    const auto prefs = nlohmann::json::parse(data.Read("preferences.json"));
    return SaveData::FromJson(prefs.at(SystemService::playerPrefsSaveDataKey).get<std::string>(), 250.f)
        ->totalPlayTime;
  };
  Seconds(59.f);
  EXPECT_LT(onDisk(), 1.0) << "not yet a minute";
  Seconds(2.f);
  // After 61 s of play the file holds the save made at the full minute, so it reads 60 and not 61.
  EXPECT_NEAR(onDisk(), 60.0, 0.05);
  Seconds(10.f);
  // 61 s plus 10 s make 71: pausing saves at once, without waiting for the next full minute.
  system->OnApplicationPause(true);
  EXPECT_NEAR(onDisk(), 71.0, 0.1) << "saved when the game goes to the background";
  system->OnApplicationPause(false);
  Seconds(5.f);
  app.reset();  // quitting tears the scene down
  EXPECT_NEAR(onDisk(), 76.0, 0.1) << "saved when the game quits";
  EXPECT_EQ(nlohmann::json::parse(data.Read("preferences.json")).size(), 1u) << "the same one record";
}

TEST_F(ServiceTest, PlayTimeStandsStillWhileAnAdvertPlays) {
  StartService();
  ASSERT_TRUE(FramesUntil([&] { return ad->InterstitialReady(); }));
  const double before = system->saveData->totalPlayTime;
  // The advert is playing as soon as Start returns, so no frame can add play time between the
  // value noted above and the check below.
  Start(system->CoShowInterstitial());
  ASSERT_TRUE(ad->Playing());
  Seconds(1.f);
  EXPECT_DOUBLE_EQ(system->saveData->totalPlayTime, before);
  network().ClickClose();  // not yet possible: the countdown runs
  // The click just before had no effect. Waiting the whole countdown again, on top of the second
  // already spent, makes sure the next one closes the advert.
  Seconds(settings.adCountdown);
  network().ClickClose();
  Frames(2);
  EXPECT_FALSE(ad->Playing());
  // A frame far longer than the engine's maximum delta counts as that maximum.
  app->SetFixedFrameDelta(5.f);
  const double resumed = system->saveData->totalPlayTime;
  Frames(1);
  EXPECT_NEAR(system->saveData->totalPlayTime - resumed, platform::Time::maximumDeltaTime(), 1e-6);
}

TEST_F(ServiceTest, LevelEventsCarryTheirTimesAndSkipTimeInTheBackground) {
  StartService();
  Seconds(1.f);
  system->OnLevelStart();
  Frames(300);
  system->OnApplicationPause(true);
  // These 30 s pass in the background and must not count: the level time below is expected at
  // about 10 s, not 40.
  platform::WallClock::Advance(std::chrono::seconds(30));
  system->OnApplicationPause(true);  // repeated: changes nothing
  system->OnApplicationPause(false);
  Frames(300);
  platform::WallClock::Advance(std::chrono::seconds(10));
  system->OnLevelEnd();
  // About 60 frames a second on a 400 dpi screen: the density goes up by a tenth.
  EXPECT_FLOAT_EQ(system->saveData->urpDpi, 275.f);
  EXPECT_FLOAT_EQ(Stored().urpDpi, 275.f);
  system->OnLevelFail();
  const auto ends = EventsNamed("level_end");
  ASSERT_EQ(ends.size(), 1u);
  const auto& p = ends[0]["parameters"];
  // The events are parsed as ordered JSON, which keeps the order in which the parameters were
  // written.
  std::vector<std::string> order;
  for (auto it = p.begin(); it != p.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"level_time", "avg_frame_time", "total_play_time"}));
  EXPECT_NEAR(p["level_time"].get<double>(), 10.0, 0.5);
  // 10 s over the 2 * 300 frames gives 16.7 ms, the same figure that the log line shows in
  // milliseconds.
  EXPECT_NEAR(p["avg_frame_time"].get<double>(), 10.0 / 600.0, 0.001);
  EXPECT_TRUE(log.Contains("LevelEnd: t=10."));
  EXPECT_TRUE(log.Contains("avgFrameTime=16."));
  EXPECT_EQ(EventsNamed("vo_level_fail").size(), 1u);
  ASSERT_EQ(EventsNamed("level_start").size(), 1u);
  EXPECT_TRUE(EventsNamed("level_start")[0]["parameters"]["total_play_time"].is_number_float());
}

TEST_F(ServiceTest, AnExceptionIsSentWithItsFirstTraceLinesAndTheRestInTheEighth) {
  StartService();
  Seconds(1.f);
  std::string trace;
  // Each line is followed by an empty one. Empty lines are dropped, otherwise trace2 would be
  // blank instead of holding frame2.
  for (int i = 1; i <= 12; ++i) trace += "  at frame" + std::to_string(i) + "\n\n";
  platform::Log::Exception("boom " + std::string(150, 'x'), trace);
  platform::Log::Error("an error is not an exception");
  platform::Log::Warning("nor is a warning");
  const auto sent = EventsNamed("vo_exception");
  ASSERT_EQ(sent.size(), 1u);
  const auto& p = sent[0]["parameters"];
  // The message and eight trace parameters.
  ASSERT_EQ(p.size(), 9u);
  // The message has 155 characters and is cut to 99, like other string parameters.
  EXPECT_EQ(p["message"].get<std::string>().size(), 99u);
  EXPECT_EQ(p["trace1"], "  at frame1");
  EXPECT_EQ(p["trace7"], "  at frame7");
  const std::string eighth = p["trace8"];
  // The eighth parameter joins the remaining lines, frame8 to frame12. Together they are about 62
  // characters, below the limit of 99, so the last one is still there.
  EXPECT_EQ(eighth.rfind("  at frame8\n", 0), 0u);
  EXPECT_NE(eighth.find("frame12"), std::string::npos);
  EXPECT_TRUE(log.Contains("【Exception】\nSend Error to Firebase: boom"));
  EXPECT_TRUE(log.Contains("\ttrace2:   at frame2\n"));
}

TEST_F(ServiceTest, TheStoreReviewTakesOneAdvertOccasionAfterEnoughPlay) {
  StartService();
  system->reviewRequestTimeInSeconds = 2400;
  Seconds(1.f);
  // Exactly the required time, which is already enough for the review to be asked for.
  system->saveData->totalPlayTime = 2400.0;
  auto first = Start(system->CoShowInterstitial());
  // The routine waits for the player's answer, so the condition dismisses the prompt whenever it
  // is visible; without that the routine would not end.
  ASSERT_TRUE(FramesUntil([&] {
    if (platform::Sdk::desktopReview()->promptVisible()) platform::Sdk::desktopReview()->Dismiss(false);
    return *first;
  }));
  EXPECT_FALSE(network().showing());
  EXPECT_TRUE(system->saveData->reviewRequested);
  EXPECT_TRUE(Stored().reviewRequested);
  EXPECT_TRUE(log.Contains("CoAndroidReview end : NoError"));
  ASSERT_TRUE(FramesUntil([&] { return ad->InterstitialReady(); }));
  // The review is now marked as requested, so the same call shows an advert this time.
  Start(system->CoShowInterstitial());
  EXPECT_TRUE(network().showing());
}

TEST_F(ServiceTest, AFailedReviewRequestEndsWithOneErrorAndCountsAsRequested) {
  settings.reviewRequestError = "ErrorRequestingFlow";
  StartService();
  system->saveData->totalPlayTime = 5000.0;
  auto done = Start(system->CoShowInterstitial());
  ASSERT_TRUE(FramesUntil([&] { return *done; }));
  // The failure still uses up the request, so the player is not asked again at the next advert.
  EXPECT_TRUE(system->saveData->reviewRequested);
  EXPECT_EQ(log.Count("RequestReviewFlow Error: ErrorRequestingFlow"), 1);
  EXPECT_FALSE(log.Contains("CoAndroidReview end"));
  EXPECT_EQ(platform::Sdk::desktopReview()->promptCount(), 0);
}

TEST_F(ServiceTest, VibrationNeedsADeviceAndTheSwitch) {
  for (bool device : {false, true}) {
    hasVibrator = device;
    pulses.clear();
    app.reset();  // saves the previous case's record, which the next line drops
    platform::PreferenceStore::DeleteAll();
    // Vibrator is used through static calls and its state outlives the application, so it is reset
    // before a case with a different device.
    Vorlan::HyperCasual::Vibrator::ResetForTests();
    StartApp();
    StartService();
    EXPECT_EQ(system->HasVibrator(), device);
    system->VibrateWeak();
    system->VibrateStrong();
    system->SetEnableVibration(false);
    system->VibrateStrong();
    EXPECT_FALSE(Stored().vibrationEnabled);
    // The weak pulse is 5 ms and the strong one 100 ms. The second strong call comes after the
    // switch is turned off and adds nothing; without a device there are no pulses at all.
    const std::vector<std::int64_t> expected =
        device ? std::vector<std::int64_t>{5, 100} : std::vector<std::int64_t>{};
    EXPECT_EQ(pulses, expected);
  }
}

TEST_F(ServiceTest, TheOverlaysAreMadeOnFirstUse) {
  StartService();
  system->SetEnableFpsView(false);  // nothing to hide yet
  EXPECT_FALSE(system->fpsView);
  system->SetEnableFpsView(true);
  ASSERT_TRUE(system->fpsView);
  EXPECT_TRUE(system->fpsView->visible());
  // Hiding keeps the view object and makes it invisible, so the pointer stays valid.
  system->SetEnableFpsView(false);
  EXPECT_FALSE(system->fpsView->visible());
}

}  // namespace
