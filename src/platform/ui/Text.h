#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace platform {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };

// UTF-8 text drawn in its rectangle: lines broken at "\n" and, when wrapping, at spaces and around CJK
// characters; aligned inside the rectangle. Glyphs are rasterised at the pixel size the text has on screen
// (font size in canvas units times the canvas scale), so they stay sharp at any resolution.
class Text final : public Graphic {
 public:
  static void Describe(FieldSet<Text>& fields);

  const std::string& text() const { return _text; }
  void SetText(std::string text);
  // Null: the default font.
  const std::shared_ptr<Font>& font() const { return _font; }
  void SetFont(std::shared_ptr<Font> font);
  std::int32_t fontSize() const { return _fontSize; }
  void SetFontSize(std::int32_t size);
  FontStyle fontStyle() const { return _fontStyle; }
  void SetFontStyle(FontStyle style);
  TextAnchor alignment() const { return _alignment; }
  void SetAlignment(TextAnchor alignment);
  float lineSpacing() const { return _lineSpacing; }
  void SetLineSpacing(float spacing);
  HorizontalWrapMode horizontalOverflow() const { return _horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode mode);

  void Populate(OverlayBatch& batch) override;

 private:
  struct GlyphQuad {
    glm::vec2 min{0.f};  // local units
    glm::vec2 max{0.f};
    Rect uv;
    const Texture* page = nullptr;
  };
  struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    float width = 0.f;  // pixels
  };
  void Layout(glm::vec2 rectMin, glm::vec2 rectSize, float screenPixelsPerUnit);

  std::string _text;
  std::shared_ptr<Font> _font;
  std::int32_t _fontSize = 40;
  FontStyle _fontStyle = FontStyle::Normal;
  TextAnchor _alignment = TextAnchor::UpperLeft;
  float _lineSpacing = 1.f;
  HorizontalWrapMode _horizontalOverflow = HorizontalWrapMode::Wrap;

  // The layout, redone when the text, its settings, its rectangle or its pixel size change.
  bool _dirty = true;
  glm::vec2 _laidRectMin{0.f};
  glm::vec2 _laidRectSize{0.f};
  float _laidPixelsPerUnit = 0.f;
  std::vector<GlyphQuad> _quads;
  std::vector<char32_t> _codepoints;
  std::vector<Line> _lines;
};

// Content names of the text enumerations ("MiddleCenter", "Bold", "Wrap").
void RegisterTextEnumNames();

}  // namespace platform
