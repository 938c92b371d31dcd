#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

// RGBA8 pixels, rows from the bottom of the image to its top.
struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes PNG, JPEG, BMP or TGA bytes into `image`; false with `error` set otherwise.
bool DecodeImage(std::span<const std::uint8_t> encoded, Image& image, std::string& error);
// PNG bytes of bottom-to-top RGBA8 rows (written top row first, as the format wants).
std::vector<std::uint8_t> EncodePngImage(std::int32_t width, std::int32_t height,
                                         std::span<const std::uint8_t> rgba);
bool WritePngFile(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> rgba, std::string& error);

}  // namespace platform
