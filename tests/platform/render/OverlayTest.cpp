/*
 * Registers three overlay passes out of order and collects them twice into the same batch. The
 * first collect checks the running order and how quads are grouped into draws. The second shows
 * that a pass which removed itself stays gone while the others run again.
 */
#include <gtest/gtest.h>

#include "platform/render/Overlay.h"
#include "platform/render/Texture.h"

using namespace platform;

namespace {

// Passes run by order, may remove themselves, and runs of one texture and clip share a draw.
TEST(OverlayTest, PassesFillOneBatchInOrder) {
  Texture a(1, 1);
  Texture b(1, 1);
  std::vector<int> ran;
  int selfRemoving = 0;
  const int late = Overlay::AddPass(
      [&](OverlayBatch& batch) {
        ran.push_back(2);
        batch.DrawQuad(&b, Rect(0, 0, 10, 10));
      },
      10);
  const int early = Overlay::AddPass(
      [&](OverlayBatch& batch) {
        ran.push_back(1);
        batch.DrawQuad(&a, Rect(0, 0, 10, 10));
        batch.DrawQuad(&a, Rect(5, 5, 10, 10), Rect(0, 0, 1, 1), {1, 1, 1, 0.5f});
        batch.PushClipRect(Rect(0, 0, 4, 4));
        batch.DrawQuad(&a, Rect(0, 0, 10, 10));
        batch.PopClipRect();
        batch.DrawQuad(&a, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), {1, 1, 1, 0});  // invisible: dropped
      },
      -5);
  selfRemoving = Overlay::AddPass([&](OverlayBatch&) {
    ran.push_back(3);
    Overlay::RemovePass(selfRemoving);
  });

  OverlayBatch batch;
  Overlay::Collect(batch, 100, 200);
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(batch.width(), 100);
  EXPECT_EQ(batch.quadCount(), 4u);
  // Two plain quads of a, one clipped quad of a and one quad of b: the clip change and the texture
  // change each start a new draw.
  ASSERT_EQ(batch.draws().size(), 3u);
  EXPECT_EQ(batch.draws()[0].quadCount, 2u);
  EXPECT_TRUE(batch.draws()[1].clipped);
  EXPECT_EQ(batch.draws()[2].texture, &b);
  // Corners run around the quad from the bottom left; uv follows them.
  EXPECT_EQ(batch.vertices()[4].position, glm::vec2(5, 5));
  EXPECT_EQ(batch.vertices()[6].position, glm::vec2(15, 15));
  EXPECT_EQ(batch.vertices()[6].uv, glm::vec2(1, 1));

  ran.clear();
  Overlay::Collect(batch, 100, 200);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The lambdas refer to this test's locals, so they must leave the static list before it returns.
  Overlay::RemovePass(early);
  Overlay::RemovePass(late);
  EXPECT_EQ(Overlay::passCount(), 0u);
}

}  // namespace
