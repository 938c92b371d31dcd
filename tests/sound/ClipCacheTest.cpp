/*
 * Checks which clips the cache unloads when it holds more than its limit, and what keeps a clip
 * from being unloaded. Loads are asynchronous, so the eviction cases call FinishAsyncLoads and
 * then ManualUpdate before they look at the result. A looping effect stands for a clip in use, a
 * bare Load for an idle one.
 */
#include <gmock/gmock.h>

#include "SoundFixture.h"

using Vorlan::SoundManager;

using ClipCache = SoundFixture;

namespace {
// Keeps the rank order, most recently requested clip first, which the front() check below relies
// on.
std::vector<std::string> Names(const Vorlan::ClipManager& clips) {
  std::vector<std::string> names;
  for (const auto& clip : clips.rankedClips()) names.push_back(clip->Name());
  return names;
}
}  // namespace

TEST_F(ClipCache, TheThirtyThirdClipEvictsTheLeastRecentIdleOne) {
  struct Case {
    const char* label;
    bool firstInUse;
    const char* evicted;
  } cases[] = {{"all idle", false, "c0"}, {"the oldest is playing", true, "c2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto& sm = Make();
    Vorlan::ClipManager& clips = *sm.clipManager();
    // If c0 is idle, it is the least recent and goes. If it is playing, its reference protects it,
    // and c1 has moved up by its second request, so c2 is the oldest idle clip.
    if (c.firstInUse) {
      sm.PlaySe("c0", 0.f, true);
    } else {
      clips.Load("c0");
    }
    // With c0 this makes exactly 32 clips, so the first update has nothing to evict.
    for (int i = 1; i < 32; ++i) clips.Load("c" + std::to_string(i));
    clips.Load("c1");  // requested again: the most recent, so never the one to go
    platform::Resources::FinishAsyncLoads();
    sm.ManualUpdate(0.f);
    EXPECT_EQ(clips.Count(), 32);

    clips.Load("c32");
    platform::Resources::FinishAsyncLoads();
    EXPECT_EQ(clips.Count(), 33);  // only an update evicts
    sm.ManualUpdate(0.f);
    EXPECT_EQ(clips.Count(), 32);
    EXPECT_EQ(clips.GetClipLength(c.evicted), 0.f);
    EXPECT_THAT(Names(clips), testing::Not(testing::Contains(c.evicted)));
    EXPECT_FLOAT_EQ(clips.GetClipLength("c1"), 0.1f);
    EXPECT_EQ(Names(clips).front(), "c32");
    platform::DestroyImmediate(sm.gameObject());
  }
}

TEST_F(ClipCache, LoadingAndReferencedClipsAreNeverUnloaded) {
  // With a limit of 0 every clip is over it, so only loading or a reference can keep one.
  auto& sm = Make([](SoundManager& m) { m.clipCacheSize = 0; });
  Vorlan::ClipManager& clips = *sm.clipManager();
  sm.PlaySe("one", 0.f, true);
  clips.Load("two");
  sm.UnloadUnused();  // both still loading
  EXPECT_EQ(clips.Count(), 2);
  EXPECT_TRUE(clips.IsLoading("two"));

  platform::Resources::FinishAsyncLoads();
  sm.ManualUpdate(0.f);  // over the cache size: the idle one goes, the playing one stays
  EXPECT_THAT(Names(clips), testing::ElementsAre("one"));
  EXPECT_FALSE(platform::Resources::IsLoaded("Test/two"));
  EXPECT_TRUE(platform::Resources::IsLoaded("Test/one"));

  sm.StopAllSe();
  sm.ManualUpdate(0.f);
  EXPECT_EQ(clips.Count(), 0);
  EXPECT_FALSE(platform::Resources::IsLoaded("Test/one"));
}

TEST_F(ClipCache, TryUnloadDropsOneReference) {
  auto& sm = Make();
  Vorlan::ClipManager& clips = *sm.clipManager();
  Preload({"one"});
  auto clip = clips.Load("one");
  clip->Refer();
  clip->Refer();
  // The count goes from 2 to 1 here and the clip stays; the second call takes it to 0 and removes
  // it.
  clips.TryUnload("one");
  EXPECT_EQ(clips.Count(), 1);
  clips.TryUnload("one");
  EXPECT_EQ(clips.Count(), 0);
  EXPECT_FALSE(clip->Loading());  // a disposed clip never plays again
  clips.TryUnload("unknown");
}

TEST_F(ClipCache, DisposeDropsEverything) {
  auto& sm = Make();
  sm.PlaySe("one");
  sm.PlayBgm("two");
  platform::Resources::FinishAsyncLoads();
  sm.Dispose();
  EXPECT_EQ(sm.clipManager(), nullptr);
  EXPECT_TRUE(sm.seChannels().empty());
  sm.PlaySe("one");  // harmless once disposed
  sm.PlayBgm("two");
  sm.ManualUpdate(0.1f);
  EXPECT_FALSE(sm.BgmPlaying());
  EXPECT_EQ(sm.BgmName(), "");
}
