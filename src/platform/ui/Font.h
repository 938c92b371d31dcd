#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Rect.h"
#include "platform/render/Texture.h"
#include "platform/resources/Asset.h"

namespace platform {

enum class FontStyle { Normal, Bold };

// A typeface rasterised with FreeType into glyph atlas textures (white pixels, alpha = coverage), one glyph
// per code point, style and pixel size, rendered on first use. The faces are found through fontconfig by
// family name, or opened from a file. A font whose face cannot be opened logs one error and draws nothing; a
// family that fontconfig cannot find is replaced by its nearest match, with a warning. Main thread only
// (PrepareFontconfig aside).
class Font final : public Asset {
 public:
  struct Glyph {
    glm::vec2 size{0.f};     // pixels
    glm::vec2 bearing{0.f};  // from the pen position on the baseline to the top left corner, y up
    float advance = 0.f;
    const Texture* page = nullptr;  // null for glyphs without ink (spaces)
    Rect uv;                        // its place on the page, in texture coordinates
  };
  struct Metrics {
    float ascender = 0.f;   // pixels above the baseline
    float descender = 0.f;  // pixels below the baseline, negative
    float lineHeight = 0.f;
  };

  // Faces are opened on first use.
  static std::shared_ptr<Font> FromFamily(std::string family);
  static std::shared_ptr<Font> FromFile(std::filesystem::path file, std::int32_t faceIndex = 0);
  // The game's font: the asset "Fonts/NotoSansCJK" when present, else "Noto Sans CJK SC" from fontconfig.
  static std::shared_ptr<Font> Default();
  // Starts reading fontconfig's configuration (some milliseconds of XML) on a worker thread, so that it is
  // done by the first face lookup; called early at start-up, while the window opens. Idempotent; faces
  // opened without it read the configuration on the spot.
  static void PrepareFontconfig();

  explicit Font(std::string family);
  Font(std::filesystem::path file, std::int32_t faceIndex);
  ~Font() override;

  // Null when the font has no usable face.
  const Glyph* GetGlyph(char32_t codepoint, std::int32_t pixelSize, FontStyle style = FontStyle::Normal);
  Metrics GetMetrics(std::int32_t pixelSize, FontStyle style = FontStyle::Normal);
  // Whether the face has a real glyph (not the missing-glyph box) for the code point.
  bool HasCharacter(char32_t codepoint, FontStyle style = FontStyle::Normal);
  bool valid(FontStyle style = FontStyle::Normal);
  // The file the face was opened from (empty until first use or when none could be opened).
  std::string faceFile(FontStyle style = FontStyle::Normal);

  const std::vector<std::shared_ptr<Texture>>& pages() const { return _pages; }

  // Glyph pages are square: the first has kFirstPageSize pixels a side, each later one twice its
  // predecessor's, up to kPageSize (and at least what its first glyph needs).
  static constexpr std::int32_t kFirstPageSize = 256;
  static constexpr std::int32_t kPageSize = 1024;

  static constexpr std::int32_t kMaxPixelSize = 256;

 private:
  struct Face;
  Face* OpenFace(FontStyle style);
  bool Place(glm::ivec2 size, glm::ivec2& at, Texture*& page);

  std::string _family;
  std::filesystem::path _file;
  std::int32_t _faceIndex = 0;
  std::unique_ptr<Face> _faces[2];
  std::vector<std::shared_ptr<Texture>> _pages;
  std::vector<std::uint8_t> _scratch;  // one glyph's pixels on their way to a page
  glm::ivec2 _cursor{0};
  std::int32_t _shelfHeight = 0;
  struct Cache;
  std::unique_ptr<Cache> _cache;
};

// Registers the "Font" asset type ({"$type": "Font", "family": "Noto Sans CJK SC"}).
void RegisterFontAssetType();

// Decodes one UTF-8 code point at text[i] and advances i; malformed bytes decode as U+FFFD.
char32_t DecodeUtf8(const std::string& text, std::size_t& i);

}  // namespace platform
