/*
 * Converts between encoded image data and RGBA pixels, four bytes each, and writes PNG files. The
 * stb libraries order rows from the top while the pixels here start with the bottom row, so both
 * decoding and encoding pass through FlipRows. WritePngFile builds on EncodePngImage, which
 * reports failure by an empty result.
 */
#include "platform/render/ImageCodec.h"

#include <fstream>
#include <limits>

// The stb implementations live here, static, so no other target's copy can clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

// Swaps rows in place from both ends towards the middle. With height 5, rows 0 and 4 and rows 1
// and 3 trade places and row 2 stays.
void FlipRows(std::uint8_t* data, std::int32_t width, std::int32_t height) {
  const auto row = static_cast<std::size_t>(width) * 4u;
  std::vector<std::uint8_t> tmp(row);
  for (std::int32_t y = 0; y < height / 2; ++y) {
    std::uint8_t* a = data + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = data + static_cast<std::size_t>(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
}

}  // namespace

bool DecodeImage(std::span<const std::uint8_t> encoded, Image& image, std::string& error) {
  // stb takes the length as an int, so larger input is refused before the cast could change its
  // value.
  if (encoded.empty() || encoded.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "no image data";
    return false;
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  // The final 4 makes stb deliver RGBA whatever the source holds; channels receives the source's
  // own count.
  stbi_uc* pixels =
      stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("not a readable image (") + stbi_failure_reason() + ")";
    return false;
  }
  // Up to this limit the pixels take at most 1 GiB. The stb buffer has to be freed on this path
  // too.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    stbi_image_free(pixels);
    error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
    return false;
  }
  image.width = w;
  image.height = h;
  // Copies the pixels, so the stb buffer can be released. The failure paths above leave image
  // untouched.
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
  stbi_image_free(pixels);
  FlipRows(image.rgba.data(), w, h);
  return true;
}

std::vector<std::uint8_t> EncodePngImage(std::int32_t width, std::int32_t height,
                                         std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out;
  // The span must match the size exactly: 3 by 2 pixels need 24 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
    return out;
  }
  std::vector<std::uint8_t> topDown(rgba.begin(), rgba.end());
  FlipRows(topDown.data(), width, height);
  // A lambda without captures converts to the plain function pointer stb wants, so the output
  // vector travels through context. The callback appends, so it works however the data is divided.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
      },
      &out, width, height, 4, topDown.data(), width * 4);
  return out;
}

bool WritePngFile(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> rgba, std::string& error) {
  // Encoded before the file is opened, so a failure here does not truncate an existing file.
  const std::vector<std::uint8_t> png = EncodePngImage(width, height, rgba);
  if (png.empty()) {
    error = "nothing to encode";
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffered bytes, so a late write error shows in the check below.
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace platform
