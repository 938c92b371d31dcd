#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

using TargetsTest = RenderFixture;

// The shader compiler is released once the first frame's targets are made. Variants first drawn after that
// still build and draw: an unlit box that appears later, and a lit box once its light stops casting
// shadows (a variant the first frame, under a shadowing light, had no use for).
TEST_F(TargetsTest, VariantsFirstDrawnAfterTheFirstFrameStillDraw) {
  auto* light = GameObject::Create("Light")->AddComponent<Light>();
  light->transform()->SetRotation(math::Euler(30.f, 0.f, 0.f));
  auto* lit = Box({-0.8f, 1.f, 0.f}, glm::vec3(1.f), Colour({0.8f, 0.8f, 0.8f, 1.f}, true));
  const glm::ivec2 litAt = At(camera->WorldToScreenPoint(lit->transform()->position()));
  const glm::u8vec4 background = Frame()->GetPixel(2, 2);
  const glm::u8vec4 litWithShadows = Frame()->GetPixel(litAt.x, litAt.y);
  ASSERT_NE(litWithShadows, background);

  auto* unlit = Box({0.8f, 1.f, 0.f}, glm::vec3(1.f), Colour({1.f, 0.f, 0.f, 1.f}));
  light->SetShadows(LightShadows::None);
  auto image = Frame();
  const glm::ivec2 unlitAt = At(camera->WorldToScreenPoint(unlit->transform()->position()));
  EXPECT_EQ(image->GetPixel(unlitAt.x, unlitAt.y), glm::u8vec4(255, 0, 0, 255));
  // Nothing casts onto the lit box's front face, so it looks the same with or without shadows.
  const glm::u8vec4 litWithout = image->GetPixel(litAt.x, litAt.y);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(litWithout[i], litWithShadows[i], 3) << i;
}

}  // namespace
