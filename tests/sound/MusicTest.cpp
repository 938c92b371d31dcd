/*
 * Follows music through its two channels: cross-fades, reservations, fades in and stops. Preload
 * comes first so that clip lengths are known and a request can start at once. After that each
 * Advance moves the mixer and the manager by the same step, and the checks read the channels
 * between steps. A fade runs linearly in decibels between 0 and the -80 dB silence level, so most
 * expected levels follow from the time passed.
 */
#include <gmock/gmock.h>

#include "SoundFixture.h"

using Vorlan::SoundManager;

using Music = SoundFixture;

TEST_F(Music, ACrossFadeStartsTheNewTrackAtFadeOutMinusOverlap) {
  auto& sm = Make();
  Preload({"one", "two"});
  sm.PlayBgm("one", 0.f, true);
  ASSERT_TRUE(bgm(0).Playing());
  Advance(0.25f);

  // The fade out takes 2 s, the fade in 1 s and the overlap is 0.5 s, so the new track is due
  // after 2 - 0.5 = 1.5 s.
  sm.PlayBgm("two", 0.f, true, 2.f, 1.f, 0.5f);
  EXPECT_EQ(sm.BgmName(), "two");
  Run(1.5f);
  EXPECT_FLOAT_EQ(bgm(0).fadedVolume(), -60.f);  // 80 dB over 2 s
  EXPECT_FALSE(bgm(1).Playing());
  EXPECT_TRUE(bgm(1).Busy());
  Advance(0.25f);  // the first update past 1.5 s
  EXPECT_TRUE(bgm(1).Playing());
  // The fade in counts from 1.5 s, not from this update: 0.25 s at 80 dB/s lifts -80 to -60.
  EXPECT_FLOAT_EQ(bgm(1).fadedVolume(), -60.f);
  Advance(0.25f);
  EXPECT_FALSE(bgm(0).Busy());  // faded out at 2 s
  Advance(0.5f);
  EXPECT_FLOAT_EQ(bgm(1).fadedVolume(), 0.f);  // 1 s after its start
  EXPECT_TRUE(sm.BgmPlaying());
  EXPECT_TRUE(sm.BgmLooping());
}

TEST_F(Music, WithNothingPlayingAPositiveOverlapStartsAtOnceAndANegativeOneWaits) {
  auto& sm = Make();
  Preload({"one", "two"});
  // There is no track to fade out, so the 3 s fade time delays nothing.
  sm.PlayBgm("one", 0.f, true, 3.f, 0.f, 1.f);
  EXPECT_TRUE(bgm(0).Playing());

  sm.StopBgm(0.f);
  Advance(0.25f);
  ASSERT_FALSE(sm.BgmPlaying());
  // An overlap of -1 asks for a 1 s gap. The track still waits at exactly 1 s and starts with the
  // next step.
  sm.PlayBgm("two", 0.f, true, 0.f, 0.f, -1.f);
  Run(1.f);
  EXPECT_FALSE(sm.BgmPlaying());
  Advance(0.25f);
  EXPECT_TRUE(bgm(0).Playing());
  EXPECT_EQ(sm.BgmName(), "two");
}

TEST_F(Music, IgnoreSameKeepsTheCurrentTrack) {
  auto& sm = Make();
  Preload({"one"});
  sm.PlayBgm("one", 0.f, true);
  sm.PlayBgm("one", 0.f, true, 0.f, 0.f, 0.f, true);
  // Channel 1 is still next in line, so the second request took no channel.
  EXPECT_EQ(sm.nextBgmChannelIndex(), 1);
  EXPECT_TRUE(bgm(0).Playing());
}

TEST_F(Music, AReservedTrackStartsWhenTheCurrentOneEnds) {
  auto& sm = Make();
  Preload({"one", "two"});
  sm.PlayBgm("one", 0.f, false);
  Advance(0.25f);
  sm.ReserveBgm("two");
  EXPECT_TRUE(sm.bgmReserved());
  EXPECT_TRUE(bgm(1).paused());
  Run(0.5f);
  EXPECT_TRUE(bgm(0).Playing());
  EXPECT_FALSE(bgm(1).Playing());
  // Small steps find the end of the 1 s track closely, and the cap of 20 makes a track that never
  // ends fail the assertion below instead of hanging the test.
  int updates = 0;
  while (bgm(0).Busy() && updates++ < 20) Advance(0.05f);
  ASSERT_FALSE(bgm(0).Busy());
  EXPECT_FALSE(sm.bgmReserved());
  Advance(0.05f);
  EXPECT_TRUE(bgm(1).Playing());
  EXPECT_EQ(sm.BgmName(), "two");
}

TEST_F(Music, ALoopingTrackHoldsAReservation) {
  auto& sm = Make();
  Preload({"half", "two"});
  sm.PlayBgm("half", 0.f, true);
  sm.ReserveBgm("two");
  Run(2.f);
  EXPECT_TRUE(bgm(0).Playing());
  EXPECT_FALSE(bgm(1).Playing());
  EXPECT_TRUE(sm.bgmReserved());
}

TEST_F(Music, AFadeInRisesToZeroDecibelsWhateverTheRequestedLevel) {
  auto& sm = Make();
  Preload({"two"});
  sm.PlayBgm("two", -10.f, true, 0.f, 1.f);
  // The fade's speed is set by the requested level, (80 - 10) dB over 1 s, so 1 s reaches -10 dB.
  // The rise then carries on at that speed and stops at 0.
  EXPECT_FLOAT_EQ(bgm(0).fadedVolume(), -80.f);
  Run(1.f);
  EXPECT_FLOAT_EQ(bgm(0).fadedVolume(), -10.f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(bgm(0).fadedVolume(), 0.f);
  EXPECT_FLOAT_EQ(bgm(0).source()->volume(), 1.f);
}

TEST_F(Music, StopAllEndsMusicAtTheNextUpdateOrOverHalfASecond) {
  for (bool immediately : {true, false}) {
    SCOPED_TRACE(immediately ? "immediately" : "faded");
    auto& sm = Make();
    Preload({"two", "one"});
    sm.PlayBgm("two", 0.f, true);
    sm.PlaySe("one", 0.f, true);
    sm.StopAll(immediately);
    EXPECT_FALSE(se(0).Busy());  // effects stop at once either way
    // Even an immediate stop leaves the music playing until an update has run.
    EXPECT_TRUE(sm.BgmPlaying());
    Advance(0.25f);
    EXPECT_EQ(sm.BgmPlaying(), !immediately);
    Advance(0.25f);
    EXPECT_FALSE(sm.BgmPlaying());
    platform::DestroyImmediate(sm.gameObject());
  }
}
