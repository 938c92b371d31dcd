/*
 * Covers sound effects from decibel conversion and manager setup to channel choice, level checks,
 * fades, delays and clips that fail to load. A case asks for sounds by name, moves time with
 * Advance or ManualUpdate, and reads the state of the channels and the clip cache. Preload is used
 * where a sound must start at once or where the choice of channel depends on clip lengths. Cases
 * that loop over a table destroy their manager at the end of each pass, because Make creates
 * another.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "SoundFixture.h"
#include "sound/SoundTypes.h"

using testing::ElementsAre;
using Vorlan::SoundManager;

TEST(Decibels, ConvertBothWays) {
  EXPECT_EQ(SoundManager::ToDecibel(1.f), 0.f);
  // Zero and negative amplitudes have no finite logarithm, so both give the lowest finite float
  // instead of an infinity or NaN.
  EXPECT_EQ(SoundManager::ToDecibel(0.f), -3.4028235e38f);
  EXPECT_EQ(SoundManager::ToDecibel(-0.5f), std::numeric_limits<float>::lowest());
  // 20 * log10(0.1) = -20.
  EXPECT_FLOAT_EQ(SoundManager::ToDecibel(0.1f), -20.f);
  EXPECT_FLOAT_EQ(SoundManager::FromDecibel(-20.f), 0.1f);
  EXPECT_EQ(SoundManager::FromDecibel(0.f), 1.f);
  EXPECT_FLOAT_EQ(SoundManager::FromDecibel(SoundManager::ToDecibel(0.37f)), 0.37f);
  EXPECT_EQ(SoundManager::FromDecibel(-std::numeric_limits<float>::infinity()), 0.f);
}

using SoundEffects = SoundFixture;

TEST_F(SoundEffects, CreationMakesNamedChildChannelsAndDestructionClearsTheInstance) {
  auto& sm = Make([](SoundManager& m) { m.seChannelCount = 3; });
  EXPECT_EQ(SoundManager::Instance(), &sm);
  std::vector<std::string> children;
  for (auto* child : sm.transform()->children()) {
    EXPECT_TRUE(child->gameObject()->GetComponent<platform::AudioSource>());
    children.push_back(child->gameObject()->name());
  }
  EXPECT_THAT(children, ElementsAre("BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1", "SeChannel2"));
  platform::DestroyImmediate(sm.gameObject());
  EXPECT_EQ(SoundManager::Instance(), nullptr);
  // The channel objects are children of the manager's object and go with it, which leaves the
  // scene empty.
  EXPECT_EQ(app.scene().objectCount(), 0u);
}

TEST_F(SoundEffects, TheSceneSetsTheFields) {
  // The template names its component by a string, so the type has to be registered before
  // Instantiate.
  RegisterSoundTypes();
  platform::Template scene(platform::Json::parse(R"({"name": "Sound", "components": [
      {"type": "SoundManager", "seChannelCount": 2, "assetRootPath": "Test", "silenceDb": -60,
       "clipCacheSize": 8, "masterVolume": -3, "seVolume": -1, "bgmVolume": -2, "muted": true,
       "autoUpdate": false}]})"),
                           "Sound.json");
  // This manager does not come from Make, so the fixture's own pointer stays null and helpers such
  // as se() and Advance() cannot be used here.
  auto* sm = scene.Instantiate()->GetComponent<SoundManager>();
  ASSERT_TRUE(sm);
  EXPECT_EQ(sm->seChannels().size(), 2u);
  EXPECT_EQ(sm->clipManager()->rootPath(), "Test/");
  EXPECT_EQ(sm->SilenceDb(), -60.f);
  EXPECT_TRUE(sm->Muted());
  EXPECT_EQ(sm->MasterVolume() + sm->SeVolume() + sm->BgmVolume(), -6.f);
}

// The requested, master and group levels are added, and the sum must lie above -80 dB: -75 - 10 =
// -85 is dropped, while -85 + 10 = -75 plays. Exactly -80 counts as silent.
TEST_F(SoundEffects, TheLevelCheckDropsQuietAndMutedPlays) {
  struct Case {
    float volume, master, group;
    bool muted, plays;
  } cases[] = {
      {-81.f, 0.f, 0.f, false, false}, {-79.f, 0.f, 0.f, false, true},    {-80.f, 0.f, 0.f, false, false},
      {0.f, 0.f, 0.f, true, false},    {-75.f, -10.f, 0.f, false, false}, {-85.f, 0.f, 10.f, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " dB, master " << c.master << ", group " << c.group);
    auto& sm = Make([&](SoundManager& m) {
      m.masterVolume = c.master;
      m.seVolume = m.bgmVolume = c.group;
      m.muted = c.muted;
    });
    sm.PlaySe("one", c.volume);
    sm.PlayBgm("two", c.volume);
    sm.ReserveBgm("half", c.volume);
    EXPECT_EQ(se(0).Busy(), c.plays);
    // The reservation is the latest music request, so its name is reported rather than "two".
    EXPECT_EQ(sm.BgmName(), c.plays ? "half" : "");
    EXPECT_EQ(sm.clipManager()->Count(), c.plays ? 3 : 0);  // nothing is even loaded
    platform::DestroyImmediate(sm.gameObject());
  }
}

// The four channels hold clips of 1, 0.5, 2 and 1.5 s, so channel 1 with "half" is the first to
// end and is given to c0. The lengths have to be loaded before the requests for this comparison to
// work.
TEST_F(SoundEffects, AFifthEffectTakesTheChannelThatEndsFirst) {
  auto& sm = Make();
  Preload({"one", "half", "two", "onehalf", "c0"});
  for (const char* name : {"one", "half", "two", "onehalf"}) sm.PlaySe(name, 0.f, false, false);
  sm.PlaySe("c0");
  EXPECT_THAT(SeNames(), ElementsAre("one", "c0", "two", "onehalf"));
  EXPECT_TRUE(se(1).Playing());
}

// A looping effect has no end, so no channel can be picked as the one that ends first and the new
// request is lost.
TEST_F(SoundEffects, WhenEveryChannelLoopsAnotherEffectIsDropped) {
  auto& sm = Make();
  Preload({"c0", "c1", "c2", "c3"});
  for (const char* name : {"c0", "c1", "c2", "c3"}) sm.PlaySe(name, 0.f, true);
  sm.PlaySe("one");
  EXPECT_THAT(SeNames(), ElementsAre("c0", "c1", "c2", "c3"));
  sm.StopAllLoopSe();
  // The names are gone without an update in between, unlike after a StopSe with a fade time of 0.
  EXPECT_THAT(SeNames(), ElementsAre("", "", "", ""));
}

TEST_F(SoundEffects, StopSameRestartsTheSameChannelEvenWithALowerOneIdle) {
  auto& sm = Make();
  Preload({"one", "se_kick"});
  sm.PlaySe("one");
  sm.PlaySe("se_kick");
  Advance(0.1f);
  sm.StopSe("one", 0.f);
  // The stop takes effect in this update and frees channel 0, while se_kick has now played for
  // about 0.15 s of its 0.3 s.
  Advance(0.05f);
  ASSERT_FALSE(se(0).Busy());
  ASSERT_GT(se(1).source()->time(), 0.1f);

  // The last argument asks to stop the same sound first, so se_kick restarts on channel 1 although
  // channel 0 is free.
  sm.PlaySe("se_kick", 0.f, false, true);
  EXPECT_THAT(SeNames(), ElementsAre("", "se_kick", "", ""));
  Advance(0.02f);
  EXPECT_LT(se(1).source()->time(), 0.05f);  // from the start again
  // The restart gave back the old reference before taking a new one; a count of 2 would keep the
  // clip from being evicted later.
  EXPECT_EQ(sm.clipManager()->rankedClips().front()->referenceCount, 1);

  // Without stopping the same sound, a second copy starts on the lowest idle channel.
  sm.PlaySe("se_kick", 0.f, false, false);
  EXPECT_THAT(SeNames(), ElementsAre("se_kick", "se_kick", "", ""));
}

TEST_F(SoundEffects, AFinishedEffectFreesItsChannelAndItsClipReference) {
  auto& sm = Make();
  sm.PlaySe("half");
  EXPECT_TRUE(sm.IsClipLoading("half"));
  const std::vector<std::string> names = {"c5", "half"};
  EXPECT_TRUE(sm.IsAnyClipLoading(names));
  // A step of zero seconds finishes the load and starts the effect without using up any of its
  // length.
  Advance(0.f);
  EXPECT_TRUE(se(0).Playing());
  EXPECT_FALSE(sm.IsClipLoading("half"));
  Run(0.75f);
  EXPECT_FALSE(se(0).Busy());
  EXPECT_FALSE(sm.SePlaying("half"));
  // The clip is still in the cache, but with no references it may now be evicted.
  EXPECT_EQ(sm.clipManager()->rankedClips().front()->referenceCount, 0);
}

TEST_F(SoundEffects, GroupLevelsApplyWhilePlayingAndMuteOnlyBlocksNewSounds) {
  auto& sm = Make();
  Preload({"one", "two"});
  sm.PlaySe("one", -6.f, true);
  Advance(0.05f);
  // The field is changed directly, and the next update applies it to the playing channel: -6 - 14
  // = -20 dB, an amplitude of 0.1.
  sm.seVolume = -14.f;
  Advance(0.05f);
  EXPECT_FLOAT_EQ(se(0).Volume(), -20.f);
  EXPECT_FLOAT_EQ(se(0).source()->volume(), 0.1f);
  sm.SetMuted(true);
  sm.PlaySe("two");
  Advance(0.05f);
  EXPECT_TRUE(se(0).Playing());
  EXPECT_FALSE(se(1).Busy());
}

TEST_F(SoundEffects, StoppingAlwaysFadesDownwards) {
  // The base level sits exactly at silence (the group level made the play audible): a fade must still end it.
  auto& sm = Make([](SoundManager& m) { m.seVolume = 10.f; });
  Preload({"one", "two"});
  // With the group's +10 dB these come to -70 and -75 dB, which pass the level check although the
  // levels themselves are at and below silence.
  sm.PlaySe("one", -80.f, true);
  sm.PlaySe("two", -85.f, true);
  ASSERT_TRUE(se(0).Playing());
  ASSERT_TRUE(se(1).Playing());
  sm.StopSe("one", 1.f);
  sm.StopSe("two", 1.f);
  // A twentieth of the fade time is enough, because both levels already start at or below -80 dB.
  Advance(0.05f);
  EXPECT_FALSE(se(0).Busy());
  EXPECT_FALSE(se(1).Busy());

  // A stop at once waits for an update that moves time, and a zero step leaves no broken level behind.
  sm.PlaySe("one", 0.f, true);
  sm.StopSe("one", 0.f);
  sm.ManualUpdate(0.f);
  EXPECT_TRUE(se(0).Playing());
  EXPECT_TRUE(std::isfinite(se(0).fadedVolume()));
  EXPECT_TRUE(std::isfinite(se(0).source()->volume()));
  sm.ManualUpdate(0.01f);
  EXPECT_FALSE(se(0).Busy());
}

TEST_F(SoundEffects, ADelayedEffectStartsOnceItsDelayHasRunOut) {
  auto& sm = Make();
  Preload({"one"});
  sm.PlaySe("one", 0.f, false, true, 1.f, 0.5f);
  // At exactly 0.5 s the delay has not yet run out; meanwhile the channel counts as busy, so it is
  // reserved for this effect.
  Run(0.5f);
  EXPECT_FALSE(se(0).Playing());
  EXPECT_TRUE(se(0).Busy());
  Advance(0.25f);
  EXPECT_TRUE(se(0).Playing());
}

TEST_F(SoundEffects, AClipThatLoadsNothingLogsOnceAndIsIgnoredAfterwards) {
  struct Case {
    const char* name;
    const char* error;
  } cases[] = {{"missing", "can't load asset name=missing"},
               {"not_a_clip", "the asset is not AudioClip type=Template"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    auto& sm = Make();
    sm.PlaySe(c.name);
    Advance(0.1f);
    // The failed clip stays in the cache with its exception. Further requests, with or without
    // stopping the same sound, find it there and log nothing more.
    sm.PlaySe(c.name);
    sm.PlaySe(c.name, 0.f, false, false);
    Advance(0.1f);
    EXPECT_THAT(log.messages, ElementsAre(c.error));
    EXPECT_FALSE(sm.IsClipLoading(c.name));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(se(i).Playing());
    ASSERT_TRUE(sm.clipManager()->rankedClips().front()->Exception());
    EXPECT_STREQ(sm.clipManager()->rankedClips().front()->Exception()->what(), c.error);
    platform::DestroyImmediate(sm.gameObject());
  }
}

TEST_F(SoundEffects, AutoUpdateRunsOnUnscaledTime) {
  auto& sm = Make([](SoundManager& m) { m.autoUpdate = true; });
  Preload({"one"});
  app.SetFixedFrameDelta(0.25f);
  // With a time scale of 0, scaled time stands still, so the fade can only move on unscaled time.
  platform::Time::SetTimeScale(0.f);
  sm.PlaySe("one", 0.f, true);
  sm.StopSe("one", 1.f);
  app.Frame();
  app.Frame();
  // Two frames of 0.25 s are half of the 1 s fade, and half of 80 dB is 40.
  EXPECT_FLOAT_EQ(se(0).fadedVolume(), -40.f);
  // The time scale is static state that outlives this test, so it is set back to normal.
  platform::Time::SetTimeScale(1.f);
}
