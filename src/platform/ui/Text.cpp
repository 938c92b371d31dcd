/*
 * Turns a UTF-8 string into glyph quads in the rectangle's local units and hands them to the
 * overlay batch. The setters store a value and raise _dirty; Populate checks that flag, the
 * rectangle and the vertical scale against the last layout and calls Layout when one of them
 * differs. Layout decodes the string, cuts it into lines and then places the glyphs, working in
 * raster pixels and dividing by pixels per unit at the end. Colour and world matrix are applied at
 * each draw and are not part of the cached result.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/render/Overlay.h"
#include "platform/ui/RectTransform.h"

namespace platform {

namespace {

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

}  // namespace

void RegisterTextEnumNames() {
  RegisterEnumNames<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                                 {"UpperCenter", TextAnchor::UpperCenter},
                                 {"UpperRight", TextAnchor::UpperRight},
                                 {"MiddleLeft", TextAnchor::MiddleLeft},
                                 {"MiddleCenter", TextAnchor::MiddleCenter},
                                 {"MiddleRight", TextAnchor::MiddleRight},
                                 {"LowerLeft", TextAnchor::LowerLeft},
                                 {"LowerCenter", TextAnchor::LowerCenter},
                                 {"LowerRight", TextAnchor::LowerRight}});
  RegisterEnumNames<FontStyle>({{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}});
  RegisterEnumNames<HorizontalWrapMode>(
      {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
}

void Text::Describe(FieldSet<Text>& fields) {
  DescribeGraphic(fields);
  fields.Field("text", &Text::_text)
      .Field("font", &Text::_font)
      .Field("fontSize", &Text::_fontSize)
      .Field("fontStyle", &Text::_fontStyle)
      .Field("alignment", &Text::_alignment)
      .Field("lineSpacing", &Text::_lineSpacing)
      .Field("horizontalOverflow", &Text::_horizontalOverflow);
}

// An equal string leaves the layout valid, so setting the same text every frame costs only a
// comparison. The other setters raise the flag even for an unchanged value.
void Text::SetText(std::string text) {
  if (text == _text) return;
  _text = std::move(text);
  _dirty = true;
}
void Text::SetFont(std::shared_ptr<Font> font) {
  _font = std::move(font);
  _dirty = true;
}
void Text::SetFontSize(std::int32_t size) {
  _fontSize = size;
  _dirty = true;
}
void Text::SetFontStyle(FontStyle style) {
  _fontStyle = style;
  _dirty = true;
}
void Text::SetAlignment(TextAnchor alignment) {
  _alignment = alignment;
  _dirty = true;
}
void Text::SetLineSpacing(float spacing) {
  _lineSpacing = spacing;
  _dirty = true;
}
void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
  _horizontalOverflow = mode;
  _dirty = true;
}

void Text::Layout(glm::vec2 rectMin, glm::vec2 rectSize, float screenPixelsPerUnit) {
  // The inputs are recorded before the early returns, so an empty result also counts as up to date
  // and is not retried until something changes.
  _dirty = false;
  _laidRectMin = rectMin;
  _laidRectSize = rectSize;
  _laidPixelsPerUnit = screenPixelsPerUnit;
  _quads.clear();
  _codepoints.clear();
  _lines.clear();
  if (_text.empty() || _fontSize <= 0 || screenPixelsPerUnit <= 0.f) return;
  Font* font = _font ? _font.get() : Font::Default().get();
  if (!font) return;
  // Glyphs are rasterised at the size they have on screen, within what the atlas takes; beyond that the
  // layout runs at the raster's size and the quads magnify it.
  const auto pixelSize =
      std::clamp(static_cast<std::int32_t>(std::lround(static_cast<float>(_fontSize) * screenPixelsPerUnit)),
                 1, Font::kMaxPixelSize);
  // Derived from the rounded and clamped size, not from the screen scale, so that glyph advances
  // and the rectangle are measured in the same pixels. Font size 30 at scale 1.25 gives 37.5,
  // rasterised at 38 if the atlas allows it, and a ratio of 38 / 30.
  const float pixelsPerUnit = static_cast<float>(pixelSize) / static_cast<float>(_fontSize);
  const Font::Metrics metrics = font->GetMetrics(pixelSize, _fontStyle);
  if (metrics.lineHeight <= 0.f) return;

  // DecodeUtf8 moves i past the character it reads, which is why the loop has no step. From here
  // on indices count code points, not bytes.
  for (std::size_t i = 0; i < _text.size();) _codepoints.push_back(DecodeUtf8(_text, i));
  const std::size_t n = _codepoints.size();
  // The placing loop below treats tabs, control characters and missing glyphs in the same way; if
  // the two differed, centred and right-aligned lines would be off.
  auto advance = [&](char32_t c) {
    if (c == '\t') c = ' ';
    if (c < 0x20) return 0.f;
    const Font::Glyph* g = font->GetGlyph(c, pixelSize, _fontStyle);
    return g ? g->advance : 0.f;
  };
  auto emit = [&](std::size_t begin, std::size_t end) {
    std::size_t last = end;
    while (last > begin && _codepoints[last - 1] == ' ') --last;  // trailing spaces take no room
    float width = 0.f;
    for (std::size_t k = begin; k < last; ++k) width += advance(_codepoints[k]);
    _lines.push_back(Line{begin, last, width});
  };
  // Reads the character before k, so k must be at least 1; the caller's i > start ensures it.
  auto breakable = [&](std::size_t k) {  // a line may end right before k
    const char32_t before = _codepoints[k - 1];
    return before == ' ' || IsCjk(before) || IsCjk(_codepoints[k]);
  };

  const bool wrap = _horizontalOverflow == HorizontalWrapMode::Wrap;
  const float maxWidth = rectSize.x * pixelsPerUnit;
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t start = 0;
  std::size_t lastBreak = kNone;
  float x = 0.f;
  for (std::size_t i = 0; i < n;) {
    const char32_t c = _codepoints[i];
    if (c == '\n') {
      emit(start, i);
      start = ++i;
      x = 0.f;
      lastBreak = kNone;
      continue;
    }
    // Noted before the width test, so that a break right in front of the overflowing character can
    // be used at once.
    if (i > start && breakable(i)) lastBreak = i;
    const float a = advance(c);
    // Spaces may hang over the edge, and i > start keeps at least one character on each line, so a
    // very narrow rectangle still makes progress. With advances of 10 and a width of 45, "aa bbb"
    // overflows at the second b: the line ends at the break before the first b, is trimmed to "aa"
    // and the scan restarts there. Without a break the word is cut at i.
    if (wrap && i > start && c != ' ' && x + a > maxWidth) {
      const std::size_t end = lastBreak != kNone ? lastBreak : i;
      emit(start, end);
      start = end;
      while (start < n && _codepoints[start] == ' ') ++start;
      i = start;
      x = 0.f;
      lastBreak = kNone;
      continue;
    }
    x += a;
    ++i;
  }
  // Runs even for an empty rest, so text ending in a newline gets a last blank line and
  // _lines.size() - 1 below cannot wrap around.
  emit(start, n);

  // Place the lines: in pixels inside the rectangle, then back to local units.
  const glm::vec2 minPx = rectMin * pixelsPerUnit;
  const glm::vec2 sizePx = rectSize * pixelsPerUnit;
  const float lineHeight = metrics.lineHeight * _lineSpacing;
  const float block =
      static_cast<float>(_lines.size() - 1) * lineHeight + (metrics.ascender - metrics.descender);
  // Relies on TextAnchor listing three columns per row, upper row first: MiddleRight is 5, so
  // column 2 and row 1.
  const int column = static_cast<int>(_alignment) % 3;
  const int row = static_cast<int>(_alignment) / 3;
  float baseline = 0.f;
  if (row == 0) {
    baseline = minPx.y + sizePx.y - metrics.ascender;
  } else if (row == 1) {
    baseline = minPx.y + sizePx.y - (sizePx.y - block) * 0.5f - metrics.ascender;
  } else {
    baseline = minPx.y + block - metrics.ascender;
  }
  for (const Line& line : _lines) {
    float pen = minPx.x;
    if (column == 1) pen += (sizePx.x - line.width) * 0.5f;
    if (column == 2) pen += sizePx.x - line.width;
    // Whole pixels keep the glyph bitmaps on the raster grid. The running baseline stays
    // unrounded, so the rounding error does not add up over the lines.
    pen = std::round(pen);
    const float base = std::round(baseline);
    for (std::size_t k = line.begin; k < line.end; ++k) {
      const char32_t c = _codepoints[k] == '\t' ? U' ' : _codepoints[k];
      if (c < 0x20) continue;
      const Font::Glyph* g = font->GetGlyph(c, pixelSize, _fontStyle);
      if (!g) continue;
      if (g->page) {
        const glm::vec2 topLeft(pen + g->bearing.x, base + g->bearing.y);
        GlyphQuad q;
        q.min = glm::vec2(topLeft.x, topLeft.y - g->size.y) / pixelsPerUnit;
        q.max = glm::vec2(topLeft.x + g->size.x, topLeft.y) / pixelsPerUnit;
        q.uv = g->uv;
        q.page = g->page;
        _quads.push_back(q);
      }
      pen += g->advance;
    }
    baseline -= lineHeight;
  }
}

void Text::Populate(OverlayBatch& batch) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const Rect r = rt->rect();
  const float pixelsPerUnit = std::abs(transform()->lossyScale().y);
  if (_dirty || r.position() != _laidRectMin || r.size() != _laidRectSize ||
      pixelsPerUnit != _laidPixelsPerUnit)
    Layout(r.position(), r.size(), pixelsPerUnit);
  if (_quads.empty()) return;
  const glm::vec4 color = drawColor();
  const glm::mat4& m = transform()->localToWorldMatrix();
  auto world = [&m](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0.f, 1.f)); };
  for (const GlyphQuad& q : _quads) {
    batch.DrawQuad(
        q.page,
        {world(q.min.x, q.min.y), world(q.min.x, q.max.y), world(q.max.x, q.max.y), world(q.max.x, q.min.y)},
        {glm::vec2(q.uv.xMin(), q.uv.yMin()), glm::vec2(q.uv.xMin(), q.uv.yMax()),
         glm::vec2(q.uv.xMax(), q.uv.yMax()), glm::vec2(q.uv.xMax(), q.uv.yMin())},
        color);
  }
}

}  // namespace platform
