/*
 * Exercises Texture's pixel storage without a window or render system. Images are filled through
 * the constructor, SetPixel and SetPixels, read back with GetPixel, and sent through EncodePng and
 * Decode. Decode and LoadFile report bad input with a null result and a message in the caller's
 * string, while the constructor throws.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/render/Texture.h"

using platform::Texture;

namespace {

TEST(TextureTest, PngRoundTripKeepsPixelsAndBottomUpRows) {
  Texture t(3, 2, glm::u8vec4(0, 0, 0, 255));
  t.SetPixel(0, 0, {255, 0, 0, 255});  // bottom left
  t.SetPixel(2, 1, {0, 0, 255, 128});  // top right
  const auto png = t.EncodePng();
  // The PNG signature is eight bytes long, so this also keeps the index below in range.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  std::string error;
  auto back = Texture::Decode(png, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width(), 3);
  EXPECT_EQ(back->height(), 2);
  EXPECT_EQ(back->pixels(), t.pixels());
  EXPECT_EQ(back->GetPixel(0, 0), glm::u8vec4(255, 0, 0, 255));
}

TEST(TextureTest, BadImagesGiveAnErrorNotACrash) {
  std::string error;
  // A complete eight-byte PNG signature followed by three stray bytes: it passes for a PNG at
  // first sight, so the refusal has to come from the contents.
  const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3};
  EXPECT_FALSE(Texture::Decode(junk, error));
  EXPECT_FALSE(error.empty());
  // Cleared between cases, so each failure must write its own message.
  error.clear();
  EXPECT_FALSE(Texture::Decode({}, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(Texture::LoadFile("/nonexistent/x.png", error));
  EXPECT_FALSE(error.empty());
  EXPECT_THROW(Texture(2, 2, std::vector<std::uint8_t>(3)), std::invalid_argument);
}

TEST(TextureTest, BlockCopiesStayInside) {
  Texture t(4, 4);
  // Sixteen bytes fill a 2 by 2 RGBA block. At (2, 2) it covers columns and rows 2 to 3, the last
  // ones; at (3, 3) it would reach column 4.
  const std::vector<std::uint8_t> block(2 * 2 * 4, 200);
  EXPECT_TRUE(t.SetPixels(2, 2, 2, 2, block));
  EXPECT_FALSE(t.SetPixels(3, 3, 2, 2, block));  // would leave the image
  EXPECT_FALSE(t.SetPixels(0, 0, 2, 1, block));  // wrong byte count
  EXPECT_EQ(t.GetPixel(3, 3), glm::u8vec4(200));
  EXPECT_EQ(t.GetPixel(1, 1), glm::u8vec4(0));
  EXPECT_EQ(t.GetPixel(-1, 9), glm::u8vec4(0));
}

TEST(TextureTest, AnAlphaTextureKeepsOnlyAlphaAndReadsAsWhite) {
  Texture t(4, 2, platform::TextureFormat::Alpha8, glm::u8vec4(10, 20, 30, 40));
  EXPECT_EQ(t.pixels().size(), 8u) << "one byte a pixel";
  EXPECT_EQ(t.GetPixel(0, 0), glm::u8vec4(255, 255, 255, 40));
  t.SetPixel(1, 0, {0, 0, 0, 200});
  EXPECT_EQ(t.GetPixel(1, 0), glm::u8vec4(255, 255, 255, 200)) << "the colour is not kept";
  // Blocks are one byte a pixel: the size of an RGBA block is refused.
  EXPECT_FALSE(t.SetPixels(0, 0, 2, 2, std::vector<std::uint8_t>(2 * 2 * 4, 7)));
  // Bytes run left to right from the bottom row: 1 and 2 land on (2, 0) and (3, 0), 3 and 4 on (2,
  // 1) and (3, 1).
  EXPECT_TRUE(t.SetPixels(2, 0, 2, 2, std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(t.GetPixel(3, 1).a, 4);
  EXPECT_EQ(t.GetPixel(2, 0).a, 1);
  // A picture of it is the white image it reads as.
  std::string error;
  auto back = Texture::Decode(t.EncodePng(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->format(), platform::TextureFormat::Rgba8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back->GetPixel(x, y), t.GetPixel(x, y)) << x << "," << y;
}

}  // namespace
