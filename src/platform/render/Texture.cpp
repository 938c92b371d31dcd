/*
 * Holds the editable pixels of an image in memory and converts them from and to encoded files,
 * without touching the graphics device. The constructors and Reinitialize leave _pixels at exactly
 * width x height x bytesPerPixel() bytes, and the pixel methods compute their offsets from that.
 * Successful edits and sampler changes raise _version, which tells the holder of a copy that it is
 * stale.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/render/ImageCodec.h"

namespace platform {

namespace {
// Returns the value so that it can guard a member initialiser. The limit of 16384 keeps an RGBA8
// image within 2^30 bytes.
std::int32_t Checked(std::int32_t v) {
  if (v <= 0 || v > 16384)
    throw std::invalid_argument("texture size " + std::to_string(v) + " is out of range");
  return v;
}
}  // namespace

Texture::Texture(std::int32_t width, std::int32_t height, glm::u8vec4 fill) {
  Reinitialize(width, height, fill);
}

Texture::Texture(std::int32_t width, std::int32_t height, TextureFormat format, glm::u8vec4 fill)
    : _format(format) {
  // The initialiser has already set _format, which Reinitialize reads to choose between one and
  // four bytes a pixel.
  Reinitialize(width, height, fill);
}

Texture::Texture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgba)
    : _width(Checked(width)), _height(Checked(height)), _pixels(std::move(rgba)) {
  // A 2x3 image must come with 24 bytes. Checked has already refused negative sizes, which these
  // casts would turn into huge counts.
  if (_pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
    throw std::invalid_argument("texture of " + std::to_string(width) + "x" + std::to_string(height) +
                                " given " + std::to_string(_pixels.size()) + " bytes");
  }
}

void Texture::Reinitialize(std::int32_t width, std::int32_t height, glm::u8vec4 fill) {
  _width = Checked(width);
  _height = Checked(height);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (_format == TextureFormat::Alpha8) {
    _pixels.assign(count, fill.a);
  } else {
    _pixels.resize(count * 4u);
    for (std::size_t i = 0; i < _pixels.size(); i += 4) std::memcpy(&_pixels[i], &fill[0], 4);
  }
  ++_version;
}

glm::u8vec4 Texture::GetPixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return glm::u8vec4(0);
  // Rows are packed without padding: in a 4-wide RGBA8 texture, pixel (1, 2) starts at byte (2 * 4
  // + 1) * 4 = 36.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) *
      bytesPerPixel();
  if (_format == TextureFormat::Alpha8) return {255, 255, 255, _pixels[i]};
  return {_pixels[i], _pixels[i + 1], _pixels[i + 2], _pixels[i + 3]};
}

void Texture::SetPixel(std::int32_t x, std::int32_t y, glm::u8vec4 colour) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) *
      bytesPerPixel();
  if (_format == TextureFormat::Alpha8) {
    _pixels[i] = colour.a;
  } else {
    std::memcpy(&_pixels[i], &colour[0], 4);
  }
  ++_version;
}

bool Texture::SetPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::span<const std::uint8_t> block) {
  if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > _width || y + h > _height) return false;
  const std::size_t bytes = bytesPerPixel();
  if (block.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * bytes) return false;
  const auto row = static_cast<std::size_t>(w) * bytes;
  // The block's rows are contiguous but the texture's start _width pixels apart, so each is copied
  // on its own: a 2x2 RGBA8 block put at (1, 1) of a 4-wide texture lands at bytes 20 and 36.
  for (std::int32_t r = 0; r < h; ++r) {
    const std::size_t to =
        (static_cast<std::size_t>(y + r) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) *
        bytes;
    std::memcpy(&_pixels[to], block.data() + static_cast<std::size_t>(r) * row, row);
  }
  // Raised once for the whole block, where SetPixel raises it for each pixel.
  ++_version;
  return true;
}

// Sampler settings share the counter with the pixels, and it rises even when the mode stays the
// same.
void Texture::SetFilterMode(FilterMode mode) {
  _filter = mode;
  ++_version;
}
void Texture::SetWrapMode(TextureWrapMode mode) {
  _wrap = mode;
  ++_version;
}
void Texture::SetMipmaps(bool on) {
  _mipmaps = on;
  ++_version;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> encoded, std::string& error) {
  Image image;
  if (!DecodeImage(encoded, image, error)) return nullptr;
  return std::make_shared<Texture>(image.width, image.height, std::move(image.rgba));
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return nullptr;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  auto texture = Decode(bytes, error);
  if (texture) texture->SetName(file.stem().string());
  return texture;
}

// PNG files are RGBA: an Alpha8 texture is written as the white image it reads as.
std::vector<std::uint8_t> Texture::RgbaPixels() const {
  if (_format != TextureFormat::Alpha8) return _pixels;
  // Starts out white and opaque, then the loop replaces every fourth byte: alpha byte 2 goes to
  // byte 11.
  std::vector<std::uint8_t> rgba(_pixels.size() * 4u, 255);
  for (std::size_t i = 0; i < _pixels.size(); ++i) rgba[i * 4u + 3u] = _pixels[i];
  return rgba;
}

std::vector<std::uint8_t> Texture::EncodePng() const {
  if (_format == TextureFormat::Alpha8) return EncodePngImage(_width, _height, RgbaPixels());
  // RGBA8 pixels are passed directly, since RgbaPixels would first copy the whole buffer.
  return EncodePngImage(_width, _height, _pixels);
}

bool Texture::WritePng(const std::filesystem::path& file, std::string& error) const {
  if (_format == TextureFormat::Alpha8) return WritePngFile(file, _width, _height, RgbaPixels(), error);
  return WritePngFile(file, _width, _height, _pixels, error);
}

const std::shared_ptr<Texture>& Texture::white() {
  // Built and named once, on the first call, even if several threads make it. All callers share
  // the one texture, so an edit would show wherever it is used.
  static const std::shared_ptr<Texture> texture = [] {
    auto t = std::make_shared<Texture>(4, 4, glm::u8vec4(255));
    t->SetName("White");
    return t;
  }();
  return texture;
}

}  // namespace platform
