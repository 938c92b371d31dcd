/*
 * Checks how render size, shadow map and multisampling are chosen, first as plain calculations and
 * then through the running service. The calculation takes the screen size, its physical density,
 * the wanted density, a floor for the short side and the shadow sizes on offer. A separate rule
 * moves the density or the sample count one step according to the frame rate. The service tests
 * then show the result reaching the emulated screen, the stored setting and the active quality
 * asset.
 */
#include <gtest/gtest.h>

#include "services/ResolutionScaling.h"
#include "services/ServiceFixture.h"

using Vorlan::HyperCasual::ResolutionScaling;

namespace {

TEST(ResolutionScaling, RenderSizeFollowsTheTargetDensityWithAShortSideFloor) {
  struct Case {
    int w, h;
    float physicalDpi, dpi;
    int width, height;
    float density;
  };
  // The scale is the wanted density over the physical one, and sizes round up: 250 / 400 = 0.625
  // turns 1080 x 2340 into 675 x 1462.5, hence 1463. At 480 dpi the short side of 720 would shrink
  // to 375, so the floor of 480 sets the scale to 2/3, giving 480 x 854 and a density of 320. A
  // wanted density above the physical one leaves the native size.
  const Case cases[] = {
      {1080, 2340, 400.f, 250.f, 675, 1463, 250.f},
      {720, 1280, 320.f, 250.f, 563, 1000, 250.f},
      {720, 1280, 480.f, 250.f, 480, 854, 320.f},
      {1280, 720, 480.f, 250.f, 854, 480, 320.f},  // landscape: the height is the short side
      {1080, 2340, 400.f, 600.f, 1080, 2340, 400.f},
  };
  for (const Case& c : cases) {
    const auto r = ResolutionScaling::Choose(c.w, c.h, c.physicalDpi, c.dpi, 480, {1024, 2048, 4096});
    EXPECT_EQ(r.width, c.width) << c.w << "x" << c.h << "@" << c.physicalDpi;
    EXPECT_EQ(r.height, c.height) << c.w << "x" << c.h << "@" << c.physicalDpi;
    EXPECT_NEAR(c.physicalDpi * r.renderScale, c.density, 1e-3f);
    EXPECT_LE(r.renderScale, 1.f);
  }
}

TEST(ResolutionScaling, TheShadowMapIsTheSmallestAboveTheLongSide) {
  auto choose = [](float dpi, std::vector<int> shadows) {
    return ResolutionScaling::Choose(1080, 2340, 400.f, dpi, 480, shadows);
  };
  EXPECT_EQ(choose(250.f, {1024, 2048, 4096}).assetIndex, 1);  // L = 1462.5
  // The index is the place in the list as given, so the sizes need not be sorted.
  EXPECT_EQ(choose(250.f, {4096, 2048, 1024}).assetIndex, 1);
  const auto large = ResolutionScaling::Choose(2000, 5000, 100.f, 100.f, 480, {1024, 4096, 2048});
  EXPECT_EQ(large.assetIndex, 1);  // none above 5000: the largest
  EXPECT_EQ(large.foundIndex, -1);
  // Of two equal sizes the first is taken.
  const auto same = ResolutionScaling::Choose(1000, 500, 100.f, 100.f, 480, {2048, 2048});
  EXPECT_EQ(same.assetIndex, 0);
  EXPECT_EQ(same.foundIndex, 0);
  try {
    // With an empty list there is not even a largest map to fall back on, so the choice throws,
    // naming the long side: 2340 * 0.625 = 1462.5.
    choose(250.f, {});
    FAIL() << "no asset to choose";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "解像度がありえない: 1462.5");
  }
}

// A device that cannot afford large shadow maps (a software renderer) caps them: at the phone's native
// density the long side (2340) would ask for 4096.
TEST(ResolutionScaling, TheDevicesShadowCapChoosesTheAssetItCanDraw) {
  struct Case {
    std::vector<int> shadows;
    int cap, asset;
  };
  // A cap of 0 means none, and one of 8192 is above the need and changes nothing. With a cap of
  // 2048 the 2048 map is taken wherever it stands, but {4096, 1024} has no such map and still
  // yields 4096, not 1024.
  const Case cases[] = {
      {{1024, 2048, 4096}, 0, 2}, {{1024, 2048, 4096}, 2048, 1}, {{4096, 2048, 1024}, 2048, 1},
      {{4096, 1024}, 2048, 0},    {{1024, 2048, 4096}, 1024, 0}, {{1024, 4096}, 8192, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolutionScaling::Choose(1080, 2340, 400.f, 400.f, 480, c.shadows, c.cap).assetIndex, c.asset)
        << "cap " << c.cap << ", first " << c.shadows[0];
  }
}

TEST(ResolutionScaling, TheFrameRateRuleTakesOneStep) {
  struct Case {
    double fps;
    float dpi;
    int msaa;
    float newDpi;
    int newMsaa;
  };
  // Above 55 fps the density rises by a tenth, and once it is at the limit of 400 the sample count
  // doubles, up to 4. When frames are slow the sample count is halved first; with it at 1, 30 fps
  // changes nothing, while 20 fps lowers the density by a tenth. Exactly 55 fps holds.
  const Case cases[] = {
      {60, 250.f, 1, 275.f, 1}, {60, 400.f, 2, 400.f, 4}, {60, 400.f, 4, 400.f, 4},
      {60, 400.f, 1, 400.f, 2}, {30, 250.f, 4, 250.f, 2}, {30, 250.f, 1, 250.f, 1},
      {20, 250.f, 1, 225.f, 1}, {20, 250.f, 2, 250.f, 1}, {55, 250.f, 1, 250.f, 1},
  };
  for (const Case& c : cases) {
    const auto step = ResolutionScaling::NextStep(c.fps, c.dpi, c.msaa, 400.f);
    EXPECT_FLOAT_EQ(step.dpi, c.newDpi) << c.fps << " fps, " << c.dpi << " dpi, msaa " << c.msaa;
    EXPECT_EQ(step.msaa, c.newMsaa) << c.fps << " fps, " << c.dpi << " dpi, msaa " << c.msaa;
  }
}

using ServiceTest = servicetest::ServiceTest;

TEST_F(ServiceTest, StartUpAppliesTheStoredSettingToTheScreenAndTheQualityAsset) {
  // The record is planted before the service starts, because the start is what reads and applies
  // it.
  platform::PreferenceStore::SetString(Vorlan::HyperCasual::SystemService::playerPrefsSaveDataKey,
                                       R"({"urpDpi":900,"msaa":3,"testGroupAssigned":true})");
  StartService();
  auto& screen = Vorlan::HyperCasual::ScreenAccess::Current();
  EXPECT_EQ(screen.width(), 1080);  // above the physical density: native resolution
  EXPECT_EQ(screen.height(), 2340);
  EXPECT_FLOAT_EQ(system->saveData->urpDpi, 400.f);  // brought down to what the screen has
  EXPECT_EQ(system->saveData->msaa, 1);              // 3 is no sample count: the default replaces it
  auto* active = Vorlan::HyperCasual::QualityRecord::active;
  ASSERT_TRUE(active);
  EXPECT_EQ(active->shadowResolution, 4096);
  EXPECT_EQ(active->msaa, 1);
  EXPECT_TRUE(
      log.Contains("SetReso: physicalDpi=400 settingDpi=900 1080x2340 scale=1 shadow=4096 msaa=1 index=-1"));
  EXPECT_EQ(system->ScreenWidth(), 1080);

  system->saveData->urpDpi = 250.f;
  system->saveData->msaa = 1;
  system->TryChangeResolution(1000.0 / 30.0);  // between 24 and 55 with MSAA 1: holds
  EXPECT_FLOAT_EQ(system->saveData->urpDpi, 250.f);
  // The argument is the average frame time in milliseconds, so 50 means 20 fps and the density
  // drops from 250 to 225.
  system->TryChangeResolution(50.0);  // 20 fps
  EXPECT_FLOAT_EQ(system->saveData->urpDpi, 225.f);
  EXPECT_EQ(system->ScreenWidth(), screen.width());
  EXPECT_TRUE(log.Contains("TryChangeReso: 20.00 dpi: 250 -> 225 msaa: 1 -> 1"));
}

}  // namespace

#include "platform/render/RenderQuality.h"
#include "platform/render/RenderTypes.h"

namespace {

TEST_F(ServiceTest, ContentNamesTheRenderersQualityPresets) {
  // The fixture registers the UI and service types, so the render types are added here before a
  // preset is resolved.
  platform::RegisterRenderTypes();
  auto asset = Vorlan::HyperCasual::QualityAsset::Resolve("Render/Quality4096");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->mainLightShadowmapResolution(), 4096);
  asset->SetMsaaSampleCount(4);
  asset->MakeActive();
  EXPECT_EQ(platform::RenderQuality::active()->mainLightShadowmapResolution(), 4096);
  EXPECT_EQ(platform::RenderQuality::active()->msaaSampleCount(), 4);
  EXPECT_FALSE(Vorlan::HyperCasual::QualityAsset::Resolve("Render/NoSuchQuality"));
  asset->SetMsaaSampleCount(1);  // the preset is shared through the resource cache
}

}  // namespace
