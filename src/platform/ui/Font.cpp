#include "platform/ui/Font.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <future>
#include <mutex>
#include <unordered_map>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "platform/core/Log.h"
#include "platform/resources/ContentReader.h"
#include "platform/resources/Resources.h"

namespace platform {

namespace {

#if !defined(__EMSCRIPTEN__)
// The face's file, mapped read-only for FreeType to read in place. Opening a face walks whole tables (a CJK
// collection's character maps run to a megabyte or more), and each glyph drawn touches scattered pages of
// outlines and subroutines; all of it is needed again only when the next glyph is drawn. A mapping of our
// own lets us hand those pages back in between: the next read gets them again from the page cache.
class FontFileMapping {
 public:
  FontFileMapping() = default;
  FontFileMapping(const FontFileMapping&) = delete;
  FontFileMapping& operator=(const FontFileMapping&) = delete;
  ~FontFileMapping() {
    if (_data) munmap(_data, _size);
  }

  // False when the file cannot be opened, is empty or cannot be mapped.
  bool Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    void* data = MAP_FAILED;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
      data = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED) return false;
    _data = data;
    _size = static_cast<std::size_t>(info.st_size);
    return true;
  }
  // Gives the resident pages back; the mapping stays valid (it is never written).
  void Release() {
    if (_data) madvise(_data, _size, MADV_DONTNEED);
  }
  const FT_Byte* bytes() const { return static_cast<const FT_Byte*>(_data); }
  FT_Long size() const { return static_cast<FT_Long>(_size); }

 private:
  void* _data = nullptr;
  std::size_t _size = 0;
};
#endif

}  // namespace

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
#if !defined(__EMSCRIPTEN__)
  FontFileMapping mapping;  // released after the face, which reads from it
#endif

  // Called once FreeType is done reading for a while: after opening, after drawing a glyph.
  void ReleaseFilePages() {
#if !defined(__EMSCRIPTEN__)
    mapping.Release();
#endif
  }
  bool tried = false;
  bool embolden = false;  // no bold face was found: thicken the regular outlines
  std::int32_t pixelSize = 0;
  std::string file;

  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  bool SetSize(std::int32_t size) {
    if (size == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    pixelSize = size;
    return true;
  }
};

struct Font::Cache {
  std::unordered_map<std::uint64_t, Glyph> glyphs;
};

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file and face index fontconfig gives for a family and weight; empty file when fontconfig has nothing.
struct FontMatch {
  std::string file;
  std::int32_t index = 0;
  std::string family;  // the first family name of the match
  bool familyFound = false;
  bool bold = false;
};

#if defined(__EMSCRIPTEN__)
// The browser has no fontconfig: the page ships the game's one family, cut to the characters the game shows,
// in a regular and a bold file. Any other family gets it too, with the same warning as a missing family.
constexpr const char* kShippedFontFolder = "/game/fonts/";
constexpr const char* kShippedFamily = "Noto Sans CJK SC";

FontMatch MatchFamily(const std::string& family, bool bold) {
  FontMatch result;
  result.file = std::string(kShippedFontFolder) + (bold ? "NotoSansCJK-Bold.otf" : "NotoSansCJK-Regular.otf");
  result.family = kShippedFamily;
  result.familyFound = Lower(family).starts_with("noto sans cjk");
  result.bold = bold;
  return result;
}
#else
std::once_flag g_fontconfigRequested;
std::shared_future<bool> g_fontconfigRead;

bool StartFontconfig() {
  Font::PrepareFontconfig();
  static const bool started = [] {
    if (!g_fontconfigRead.get()) return false;
    // Its caches are released at exit, so that leak checkers see only our own allocations.
    std::atexit([] { FcFini(); });
    return true;
  }();
  return started;
}

FontMatch MatchFamily(const std::string& family, bool bold) {
  FontMatch result;
  if (!StartFontconfig()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) return result;
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult fc = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &fc);
  FcPatternDestroy(pattern);
  if (!match) return result;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
    result.file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
  int weight = 0;
  if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
    result.bold = weight >= FC_WEIGHT_DEMIBOLD;
  const std::string wanted = Lower(family);
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    const std::string n = reinterpret_cast<const char*>(name);
    if (i == 0) result.family = n;
    if (Lower(n) == wanted) result.familyFound = true;
  }
  FcPatternDestroy(match);
  return result;
}
#endif

// The side of the page that follows one of `previous` pixels (0: none yet), for a glyph of `needed` pixels
// with its padding.
std::int32_t NextPageSize(std::int32_t previous, std::int32_t needed) {
  std::int32_t size = previous == 0 ? Font::kFirstPageSize : std::min(previous * 2, Font::kPageSize);
  while (size < needed && size < Font::kPageSize) size *= 2;
  return size;
}

}  // namespace

char32_t DecodeUtf8(const std::string& text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const std::size_t at = i + static_cast<std::size_t>(k);
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) {  // cut short, or a continuation byte missing
      i = at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at) & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

Font::Font(std::string family) : _family(std::move(family)), _cache(std::make_unique<Cache>()) {
  SetName(_family);
}
Font::Font(std::filesystem::path file, std::int32_t faceIndex)
    : _file(std::move(file)), _faceIndex(faceIndex), _cache(std::make_unique<Cache>()) {
  SetName(_file.filename().string());
}
Font::~Font() = default;

std::shared_ptr<Font> Font::FromFamily(std::string family) {
  return std::make_shared<Font>(std::move(family));
}
std::shared_ptr<Font> Font::FromFile(std::filesystem::path file, std::int32_t faceIndex) {
  return std::make_shared<Font>(std::move(file), faceIndex);
}

void Font::PrepareFontconfig() {
#if !defined(__EMSCRIPTEN__)
  std::call_once(g_fontconfigRequested, [] {
    g_fontconfigRead = std::async(std::launch::async, [] { return FcInit() == FcTrue; }).share();
  });
#endif
}

std::shared_ptr<Font> Font::Default() {
  static const std::shared_ptr<Font> font = [] {
    if (auto asset = Resources::Load<Font>("Fonts/NotoSansCJK")) return asset;
    return FromFamily("Noto Sans CJK SC");
  }();
  return font;
}

Font::Face* Font::OpenFace(FontStyle style) {
  auto& slot = _faces[style == FontStyle::Bold ? 1 : 0];
  if (!slot) slot = std::make_unique<Face>();
  Face& f = *slot;
  if (f.tried) return f.face ? &f : nullptr;
  f.tried = true;

  std::string file = _file.string();
  std::int32_t index = _faceIndex;
  bool boldFace = false;
  if (_family.empty()) {
    f.embolden = style == FontStyle::Bold;
  } else {
    const FontMatch match = MatchFamily(_family, style == FontStyle::Bold);
    if (match.file.empty()) {
      Log::Error("Font: fontconfig finds no font for \"" + _family + "\"; text in it is not drawn");
      return nullptr;
    }
    if (!match.familyFound) {
      Log::Warning("Font: \"" + _family + "\" is not installed; using \"" + match.family + "\" (" +
                   match.file + "), which may lack some characters");
    }
    file = match.file;
    index = match.index;
    boldFace = match.bold;
    f.embolden = style == FontStyle::Bold && !boldFace;
  }
  if (FT_Init_FreeType(&f.library) != 0) {
    f.library = nullptr;
    Log::Error("Font: FreeType cannot start");
    return nullptr;
  }
#if defined(__EMSCRIPTEN__)
  const bool opened = FT_New_Face(f.library, file.c_str(), index, &f.face) == 0;
#else
  const bool opened = f.mapping.Open(file) &&
                      FT_New_Memory_Face(f.library, f.mapping.bytes(), f.mapping.size(), index, &f.face) == 0;
#endif
  if (!opened) {
    f.face = nullptr;
    Log::Error("Font: cannot open \"" + file + "\" (face " + std::to_string(index) +
               "); text in it is not drawn");
    return nullptr;
  }
  f.ReleaseFilePages();
  f.file = file;
  return &f;
}

bool Font::valid(FontStyle style) {
  return OpenFace(style) != nullptr;
}

std::string Font::faceFile(FontStyle style) {
  Face* f = OpenFace(style);
  return f ? f->file : std::string();
}

bool Font::HasCharacter(char32_t codepoint, FontStyle style) {
  Face* f = OpenFace(style);
  return f && FT_Get_Char_Index(f->face, codepoint) != 0;
}

Font::Metrics Font::GetMetrics(std::int32_t pixelSize, FontStyle style) {
  Metrics m;
  Face* f = OpenFace(style);
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  if (!f || !f->SetSize(pixelSize)) return m;
  const FT_Size_Metrics& sm = f->face->size->metrics;
  m.ascender = static_cast<float>(sm.ascender) / 64.f;
  m.descender = static_cast<float>(sm.descender) / 64.f;
  m.lineHeight = static_cast<float>(sm.height) / 64.f;
  return m;
}

bool Font::Place(glm::ivec2 size, glm::ivec2& at, Texture*& page) {
  constexpr std::int32_t kPad = 1;  // keeps neighbours out of each other's filtering
  const glm::ivec2 padded = size + glm::ivec2(2 * kPad);
  if (padded.x > kPageSize || padded.y > kPageSize) return false;
  const std::int32_t current = _pages.empty() ? 0 : _pages.back()->width();
  if (!_pages.empty() && _cursor.x + padded.x > current) {
    _cursor = glm::ivec2(0, _cursor.y + _shelfHeight);
    _shelfHeight = 0;
  }
  if (_pages.empty() || _cursor.y + padded.y > current || padded.x > current) {
    // A screen shows a few dozen glyphs, so pages start small and double as more text comes: each page is
    // held twice (here and by the driver), and a mostly empty megabyte of atlas would cost two.
    const std::int32_t side = NextPageSize(current, std::max(padded.x, padded.y));
    // Coverage only, read as transparent white: filtering at a glyph's edge fades its colour instead of
    // darkening it, and the page takes a quarter of the memory of a colour one.
    auto texture =
        std::make_shared<Texture>(side, side, TextureFormat::Alpha8, glm::u8vec4(255, 255, 255, 0));
    texture->SetWrapMode(TextureWrapMode::Clamp);
    _pages.push_back(std::move(texture));
    _cursor = glm::ivec2(0);
    _shelfHeight = 0;
  }
  page = _pages.back().get();
  at = _cursor + glm::ivec2(kPad);
  _cursor.x += padded.x;
  _shelfHeight = std::max(_shelfHeight, padded.y);
  return true;
}

const Font::Glyph* Font::GetGlyph(char32_t codepoint, std::int32_t pixelSize, FontStyle style) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  const std::uint64_t key = (static_cast<std::uint64_t>(style == FontStyle::Bold) << 63) |
                            (static_cast<std::uint64_t>(pixelSize) << 32) | codepoint;
  auto it = _cache->glyphs.find(key);
  if (it != _cache->glyphs.end()) return &it->second;

  Face* f = OpenFace(style);
  if (!f || !f->SetSize(pixelSize)) return nullptr;
  Glyph glyph;
  const FT_UInt index = FT_Get_Char_Index(f->face, codepoint);
  if (FT_Load_Glyph(f->face, index, FT_LOAD_DEFAULT) == 0) {
    FT_GlyphSlot slot = f->face->glyph;
    if (f->embolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      glyph.advance = static_cast<float>(slot->advance.x) / 64.f;
      glyph.size = glm::vec2(static_cast<float>(bm.width), static_cast<float>(bm.rows));
      glyph.bearing = glm::vec2(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top));
      glm::ivec2 at;
      Texture* page = nullptr;
      const auto w = static_cast<int>(bm.width);
      const auto h = static_cast<int>(bm.rows);
      if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && Place(glm::ivec2(w, h), at, page)) {
        // FreeType's rows run from the top, the texture's from the bottom.
        _scratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
          const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
          std::copy_n(src, w,
                      _scratch.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w));
        }
        page->SetPixels(at.x, at.y, w, h, _scratch);
        const float s = static_cast<float>(page->width());
        glyph.page = page;
        glyph.uv = Rect(static_cast<float>(at.x) / s, static_cast<float>(at.y) / s, static_cast<float>(w) / s,
                        static_cast<float>(h) / s);
      }
    }
  }
  f->ReleaseFilePages();
  return &_cache->glyphs.emplace(key, glyph).first->second;
}

void RegisterFontAssetType() {
  Resources::RegisterJsonType("Font", [](const Json& json, const ContentLocation& where) -> AssetPtr {
    if (!json.contains("family") || !json["family"].is_string() || json["family"].get<std::string>().empty())
      throw ContentError(where.file, "/family", "a font names its family, e.g. \"Noto Sans CJK SC\"");
    return Font::FromFamily(json["family"].get<std::string>());
  });
}

}  // namespace platform
