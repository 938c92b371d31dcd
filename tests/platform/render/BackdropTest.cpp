#include <cmath>

#include <gtest/gtest.h>

#include "RenderFixture.h"

using namespace platform;

namespace {

int Saturation(glm::u8vec4 c) {
  return std::max({int(c.r), int(c.g), int(c.b)}) - std::min({int(c.r), int(c.g), int(c.b)});
}

class BackdropTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // Colours far apart, so each part of the sky is told by its channel.
    RenderSettings::SetSky({0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f});
    camera->SetClearFlags(CameraClearFlags::Skybox);
  }
  void TearDown() override {
    Time::SetTimeScale(1.f);
    RenderFixture::TearDown();
  }
};

TEST_F(BackdropTest, TheSkyRunsFromTheZenithThroughTheHorizonToTheFarGround) {
  auto image = Frame();
  const glm::u8vec4 top = image->GetPixel(kWidth / 2, kHeight - 1);
  const glm::u8vec4 horizon = image->GetPixel(kWidth / 2, kHeight / 2);
  const glm::u8vec4 bottom = image->GetPixel(kWidth / 2, 0);
  EXPECT_GT(top.b, top.r) << "towards the zenith";
  EXPECT_GT(horizon.r, 245);
  EXPECT_LT(int(horizon.g) + int(horizon.b), 10);
  EXPECT_GT(bottom.g, bottom.r) << "below the horizon, the haze of far ground";
  // Smooth across the horizon: neighbouring rows differ little.
  for (int y = kHeight / 2 - 8; y < kHeight / 2 + 8; ++y) {
    const glm::u8vec4 a = image->GetPixel(kWidth / 2, y);
    const glm::u8vec4 b = image->GetPixel(kWidth / 2, y + 1);
    EXPECT_LE(std::abs(int(a.r) - int(b.r)), 6) << "row " << y;
  }
}

// Fog belongs to the sky: far surfaces fade into it, near ones keep their colour, and a camera with a flat
// background has no fog.
TEST_F(BackdropTest, FarSurfacesFadeIntoTheSkyBehindThem) {
  Box({-1.f, 1.f, 0.f}, glm::vec3(0.5f), Colour({1.f, 1.f, 1.f, 1.f}));  // 5 m away
  Box({8.f, 1.f, 35.f}, glm::vec3(6.f), Colour({1.f, 1.f, 1.f, 1.f}));   // 40 m away
  const glm::ivec2 nearBox = At(camera->WorldToScreenPoint({-1.f, 1.f, -0.25f}));
  const glm::ivec2 farBox = At(camera->WorldToScreenPoint({8.f, 1.f, 32.f}));
  struct Case {
    CameraClearFlags flags;
    bool fogged;
  };
  for (const Case& c : {Case{CameraClearFlags::Skybox, true}, Case{CameraClearFlags::SolidColor, false}}) {
    camera->SetClearFlags(c.flags);
    auto image = Frame();
    EXPECT_EQ(image->GetPixel(nearBox.x, nearBox.y), glm::u8vec4(255, 255, 255, 255));
    const glm::u8vec4 far = image->GetPixel(farBox.x, farBox.y);
    if (c.fogged) {
      EXPECT_GT(far.r, 240);  // the horizon's red
      EXPECT_LT(far.g, 20);
    } else {
      EXPECT_EQ(far, glm::u8vec4(255, 255, 255, 255));
    }
  }
}

TEST(SlowMotionGrade, FollowsTheLogarithmOfTheTimeScale) {
  struct Case {
    float timeScale, grade;
  };
  const Case cases[] = {{2.f, 0.f},   {1.f, 0.f}, {1.f / 1200.f, 1.f},
                        {1e-5f, 1.f}, {0.f, 1.f}, {1.f / std::sqrt(1200.f), 0.5f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(RenderSystem::SlowMotionGradeFor(c.timeScale), c.grade, 1e-4f) << c.timeScale;
  }
}

// The IK moment's time scale greys the picture and darkens its edges, easing in on real time rather than
// at once, and the grade leaves nothing behind when time runs normally again.
TEST_F(BackdropTest, SlowMotionGradeEasesInAndOutOnRealTime) {
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  Box({0.f, 1.f, 0.f}, glm::vec3(30.f, 30.f, 0.2f), Colour({1.f, 0.2f, 0.2f, 1.f}));  // fills the view
  const glm::ivec2 centre{kWidth / 2, kHeight / 2};
  const glm::ivec2 corner{2, 2};
  const glm::u8vec4 plain = Frame()->GetPixel(centre.x, centre.y);
  EXPECT_EQ(render->stats().slowMotionGrade, 0.f);

  Time::SetTimeScale(1.f / 1200.f);
  Frame();
  EXPECT_GT(render->stats().slowMotionGrade, 0.f);
  EXPECT_LT(render->stats().slowMotionGrade, 0.2f) << "one frame does not pop to the full grade";
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(render->stats().slowMotionGrade, 1.f);
  auto graded = render->ReadPixels();
  const glm::u8vec4 middle = graded->GetPixel(centre.x, centre.y);
  EXPECT_LT(Saturation(middle) + 60, Saturation(plain));
  const glm::u8vec4 edge = graded->GetPixel(corner.x, corner.y);
  EXPECT_LT(int(edge.r) + 30, int(middle.r)) << "the vignette";

  Time::SetTimeScale(1.f);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(render->stats().slowMotionGrade, 0.f);
  auto image = render->ReadPixels();
  EXPECT_EQ(image->GetPixel(centre.x, centre.y), plain);
  EXPECT_EQ(image->GetPixel(corner.x, corner.y), plain);
}

}  // namespace
