/*
 * Renders text and images through the real renderer into an offscreen window and checks the pixels
 * read back. The set-up replaces the fixture's screen with one of 360 x 640, matching the window,
 * and turns canvas scaling off, so rectangle coordinates are also pixel coordinates in the image.
 * Tests add graphics to the shared canvas, run one frame and then call ReadPixels.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"
#include "platform/window/GlDriverModules.h"
#include "platform/window/Window.h"

using namespace platform;

namespace {

// The level screens' pieces drawn by the real renderer into an offscreen target and read back.
class UiRenderTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Screen::SetDevice(360, 640, 160.f);
    RenderQuality::SetActive(std::make_shared<RenderQuality>());
    WindowSettings settings;
    settings.offscreen = true;
    settings.width = 360;
    settings.height = 640;
    std::string error;
    window = Window::Open(settings, error);
    // A fatal failure here ends SetUp and makes gtest skip the test body, so tests can use
    // `render` and `canvas` without null checks. TearDown still runs.
    ASSERT_TRUE(window) << error;
    PinGlDriverModules();
    render = &app->AddSystem<RenderSystem>(window);
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->SetBackgroundColor({0.f, 0.f, 0.f, 1.f});
    canvas = MakeCanvas();
    canvas->SetScaleWithScreenSize(false);  // one unit, one pixel
  }
  void TearDown() override {
    // The application goes first, so its render system is gone before the fixture lets go of the
    // window it draws to.
    app.reset();
    window.reset();
    UiTest::TearDown();
  }
  // Pixels brighter than half in the block [x0, x1) x [y0, y1).
  static int Bright(const Texture& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      // Red and green must both pass, so white text counts while pure red or blue does not.
      for (int x = x0; x < x1; ++x) n += image.GetPixel(x, y).r > 128 && image.GetPixel(x, y).g > 128;
    }
    return n;
  }

  std::shared_ptr<Window> window;
  RenderSystem* render = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(UiRenderTest, TheLevelLabelPutsItsGlyphsOnScreenInsideItsRectangle) {
  auto* label = MakeRect(canvas->transform(), "Label", {80.f, 500.f}, {200.f, 80.f})->AddComponent<Text>();
  label->SetText("关卡 1");
  label->SetFontSize(48);
  label->SetAlignment(TextAnchor::MiddleCenter);
  app->Frame();
  const std::shared_ptr<Texture> image = render->ReadPixels();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width(), 360);
  EXPECT_GT(Bright(*image, 80, 500, 280, 580), 400) << "ink of three glyphs";
  // The checked blocks stop 10 pixels short of the label, which spans y from 500 to 580, leaving
  // room for glyph edges.
  EXPECT_EQ(Bright(*image, 0, 0, 360, 490), 0);
  EXPECT_EQ(Bright(*image, 0, 590, 360, 640), 0);
}

TEST_F(UiRenderTest, ImagesLandWhereTheirRectanglesAreWithTheirColour) {
  auto* red = MakeRect(canvas->transform(), "Red", {20.f, 30.f}, {40.f, 50.f})->AddComponent<Image>();
  red->SetColor({1.f, 0.f, 0.f, 1.f});
  auto* veil = MakeRect(canvas->transform(), "Veil", {0.f, 0.f}, {360.f, 640.f})->AddComponent<Image>();
  // Added after the red image, so it is drawn over it. At alpha 0.5 the result is half of each
  // colour: 255 * 0.5 is about 128 in red and in blue.
  veil->SetColor({0.f, 0.f, 1.f, 0.5f});
  app->Frame();
  const std::shared_ptr<Texture> image = render->ReadPixels();
  ASSERT_TRUE(image);
  const glm::u8vec4 inside = image->GetPixel(40, 55);
  EXPECT_NEAR(inside.r, 128, 3) << "red under a half-transparent blue veil";
  EXPECT_NEAR(inside.b, 128, 3);
  // Ten pixels right of the red image, which ends at x = 60, so only the veil over the black
  // background shows.
  const glm::u8vec4 outside = image->GetPixel(70, 55);
  EXPECT_EQ(outside.r, 0);
  EXPECT_NEAR(outside.b, 128, 3);
  EXPECT_GT(image->GetPixel(20, 30).r, 100) << "bottom-left corner, origin bottom left";
  EXPECT_EQ(image->GetPixel(19, 29).r, 0);
}

}  // namespace
