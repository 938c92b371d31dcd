#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"
#include "platform/resources/Asset.h"

namespace platform {

enum class FilterMode : std::uint8_t { Point, Bilinear };
enum class TextureWrapMode : std::uint8_t { Repeat, Clamp };
// Alpha8: a white image that keeps only its alpha, a quarter of the memory of RGBA8 (glyph coverage).
enum class TextureFormat : std::uint8_t { Rgba8, Alpha8 };

// An RGBA8 (or Alpha8) image with straight (not premultiplied) alpha. Rows run from the bottom of the image
// to its top, as texture coordinates do: pixel (0, 0) is the bottom-left corner, uv (0, 0) samples it. The
// copy on the graphics device is made, and refreshed after changes, when the renderer first draws with it; a
// texture can be made and edited where no graphics context exists.
class Texture final : public Asset {
 public:
  Texture(std::int32_t width, std::int32_t height, glm::u8vec4 fill = glm::u8vec4(0));
  // An Alpha8 texture keeps only `fill`'s alpha.
  Texture(std::int32_t width, std::int32_t height, TextureFormat format, glm::u8vec4 fill = glm::u8vec4(0));
  // `rgba` holds width x height x 4 bytes; throws std::invalid_argument otherwise.
  Texture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgba);

  std::int32_t width() const { return _width; }
  std::int32_t height() const { return _height; }
  TextureFormat format() const { return _format; }
  // 4 for RGBA8, 1 for Alpha8.
  std::size_t bytesPerPixel() const { return _format == TextureFormat::Alpha8 ? 1u : 4u; }
  // In the texture's own layout: bytesPerPixel() bytes a pixel.
  const std::vector<std::uint8_t>& pixels() const { return _pixels; }
  // The pixels as RGBA8: an Alpha8 texture as the white image it reads as.
  std::vector<std::uint8_t> RgbaPixels() const;

  // Out of range reads give transparent black; out of range writes are ignored. An Alpha8 texture reads
  // white with its alpha and keeps only the alpha of what is written.
  glm::u8vec4 GetPixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, glm::u8vec4 colour);
  // Copies a block of w x h pixels in the texture's layout (rows bottom to top) to (x, y); false when it
  // does not fit.
  bool SetPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::span<const std::uint8_t> rgba);
  // Resizes, filling with `fill` (the old content is dropped).
  void Reinitialize(std::int32_t width, std::int32_t height, glm::u8vec4 fill = glm::u8vec4(0));

  FilterMode filterMode() const { return _filter; }
  void SetFilterMode(FilterMode mode);
  TextureWrapMode wrapMode() const { return _wrap; }
  void SetWrapMode(TextureWrapMode mode);
  // Mip levels are built on the device after every upload (for textures seen at a distance).
  bool mipmaps() const { return _mipmaps; }
  void SetMipmaps(bool on);

  std::uint64_t version() const { return _version; }

  // Decodes PNG (or JPEG, BMP, TGA) bytes; empty with `error` set when the bytes are not an image.
  static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> encoded, std::string& error);
  static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& file, std::string& error);
  // PNG bytes of the image (top row first in the file, as PNG wants).
  std::vector<std::uint8_t> EncodePng() const;
  bool WritePng(const std::filesystem::path& file, std::string& error) const;

  // A shared 4 x 4 opaque white texture: what drawing without a texture samples.
  static const std::shared_ptr<Texture>& white();

  // The renderer's device-side copy; not for game code.
  std::shared_ptr<detail::GpuResource>& gpuCache() const { return _gpu; }

 private:
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  std::vector<std::uint8_t> _pixels;
  TextureFormat _format = TextureFormat::Rgba8;
  FilterMode _filter = FilterMode::Bilinear;
  TextureWrapMode _wrap = TextureWrapMode::Repeat;
  bool _mipmaps = false;
  std::uint64_t _version = 1;
  mutable std::shared_ptr<detail::GpuResource> _gpu;
};

}  // namespace platform
