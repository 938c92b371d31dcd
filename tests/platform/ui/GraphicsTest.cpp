/*
 * Checks what text and images put into an OverlayBatch, and how fonts place their glyphs on
 * texture pages. The drawing tests build a canvas, collect a batch and read its vertices, four to
 * a quad. Quads follow the order in which the objects were made, which is why fixed vertex indexes
 * work. The font tests go down to single pixels of the pages, and several of them stop at an
 * assertion if the Noto CJK fonts are not installed. The last test drives buttons and toggles with
 * injected touches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "UiFixture.h"
#include "platform/render/Overlay.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

using namespace platform;

namespace {

class GraphicsTest : public test::UiTest {
 protected:
  // Collects the whole overlay into a fresh batch, so two calls in one test can be compared
  // without leftovers from the first.
  OverlayBatch Draw() {
    OverlayBatch batch;
    Overlay::Collect(batch, Screen::width(), Screen::height());
    return batch;
  }
  // The bounding box of a run of quads, in pixels: x0, y0, x1, y1.
  static glm::vec4 Bounds(const OverlayBatch& batch, std::size_t firstQuad = 0) {
    // Starts inside out so that the first vertex replaces all four sides. With no quads to visit,
    // the inverted box is returned as it is.
    glm::vec4 b(1e9f, 1e9f, -1e9f, -1e9f);
    for (std::size_t v = firstQuad * 4; v < batch.vertices().size(); ++v) {
      const glm::vec2 p = batch.vertices()[v].position;
      b = glm::vec4(std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y));
    }
    return b;
  }
  // Texts of one test share a canvas, made on the first call. Their quads therefore come in the
  // order of the calls, which the size comparison below relies on.
  Text* MakeText(const std::string& s, glm::vec2 min, glm::vec2 size, TextAnchor anchor) {
    Canvas* canvas = canvasForText ? canvasForText : (canvasForText = MakeCanvas());
    auto* text = MakeRect(canvas->transform(), "Text", min, size)->AddComponent<Text>();
    text->SetText(s);
    text->SetFontSize(60);
    text->SetAlignment(anchor);
    return text;
  }
  Canvas* canvasForText = nullptr;
};

TEST_F(GraphicsTest, TheGameFontHasTheChineseAndJapaneseTexts) {
  std::shared_ptr<Font> font = Font::Default();
  ASSERT_TRUE(font->valid()) << "fonts-noto-cjk is needed";
  // Tested one character at a time so that a failure prints the code point that is missing.
  for (char32_t c : std::u32string(U"关卡失败下一关レベル名前ユーザー削除リトライクリア")) {
    EXPECT_TRUE(font->HasCharacter(c)) << static_cast<std::uint32_t>(c);
  }
  EXPECT_TRUE(font->valid(FontStyle::Bold));
}

TEST_F(GraphicsTest, TheLevelLabelsGlyphsLandInsideItsRectangleAndHaveInk) {
  MakeText("关卡 1", {240.f, 1600.f}, {600.f, 120.f}, TextAnchor::MiddleCenter);
  const OverlayBatch batch = Draw();
  ASSERT_EQ(batch.quadCount(), 3u) << "two characters and a digit; the space has no ink";
  const glm::vec4 b = Bounds(batch);
  EXPECT_GT(b.x, 240.f);
  EXPECT_LT(b.z, 840.f);
  EXPECT_GT(b.y, 1600.f);
  EXPECT_LT(b.w, 1720.f);
  // The rectangle runs from 240 to 840, so its middle is 540. The tolerance is there because the
  // ink of a glyph rarely sits exactly in the middle of its advance.
  EXPECT_NEAR((b.x + b.z) * 0.5f, 540.f, 20.f) << "centred";
  // The glyph pictures have coverage where the quads sample.
  const Texture* page = batch.draws().front().texture;
  ASSERT_NE(page, nullptr);
  int ink = 0;
  // Counts pixels of more than half coverage over the whole page, so an empty page fails even when
  // the quads are in the right place.
  for (int y = 0; y < page->height(); ++y)
    for (int x = 0; x < page->width(); ++x) ink += page->GetPixel(x, y).a > 128;
  EXPECT_GT(ink, 500);
}

TEST_F(GraphicsTest, TextBeyondTheLargestRasterSizeKeepsItsSizeOnScreen) {
  // 300 units on a canvas of one pixel per unit: rasterised at the atlas's largest size, drawn at 300.
  Text* big = MakeText("关", {0.f, 0.f}, {1000.f, 1000.f}, TextAnchor::MiddleCenter);
  Text* small = MakeText("关", {0.f, 1000.f}, {1000.f, 900.f}, TextAnchor::MiddleCenter);
  big->SetFontSize(300);
  small->SetFontSize(150);
  const OverlayBatch batch = Draw();
  ASSERT_EQ(batch.quadCount(), 2u);
  const auto& v = batch.vertices();
  // Vertices 0 and 2 are on the left and right edges of the first quad; the second quad starts at
  // vertex 4. With one glyph per text, the quad widths should have the same ratio as the font
  // sizes, 300 to 150.
  const float bigWidth = v[2].position.x - v[0].position.x;
  const float smallWidth = v[6].position.x - v[4].position.x;
  EXPECT_NEAR(bigWidth / smallWidth, 2.f, 0.05f);
}

TEST_F(GraphicsTest, TextWrapsAtSpacesAndAroundCjkAndBreaksLines) {
  struct Case {
    std::string text;
    HorizontalWrapMode mode;
    int lines;
  };
  // The Chinese case can be worked out: ten full-width characters at size 60, one em each, need
  // 600 px. Six take 360 and a seventh would reach 420, past the width of 400, so they fill two
  // lines although there is no space to break at.
  const Case cases[] = {
      {"one two three four five six seven eight", HorizontalWrapMode::Wrap, 3},
      {"关卡关卡关卡关卡关卡", HorizontalWrapMode::Wrap, 2},
      {"one two three four five six seven eight", HorizontalWrapMode::Overflow, 1},
      {"a\nb\n\nc", HorizontalWrapMode::Overflow, 4},
  };
  for (const Case& c : cases) {
    Text* t = MakeText(c.text, {0.f, 0.f}, {400.f, 1000.f}, TextAnchor::UpperLeft);
    t->SetHorizontalOverflow(c.mode);
    OverlayBatch batch;
    // The text is populated by hand instead of through Draw(), so the batch holds the quads of
    // this one text and the line count is not disturbed by others.
    batch.Begin(1080, 1920);
    Canvas::RebuildAll();
    t->Populate(batch);
    // Count the distinct baselines: glyph tops within a line differ by far less than a line.
    std::vector<float> tops;
    for (std::size_t q = 0; q < batch.quadCount(); ++q) {
      // Vertex 1 of a quad is on its top edge.
      const float top = batch.vertices()[q * 4 + 1].position.y;
      bool known = false;
      for (float k : tops) known = known || std::abs(k - top) < 30.f;
      if (!known) tops.push_back(top);
    }
    const int lines =
        static_cast<int>(tops.size()) + (c.text == "a\nb\n\nc" ? 1 : 0);  // the empty line has no ink
    EXPECT_EQ(lines, c.lines) << c.text;
    if (c.mode == HorizontalWrapMode::Wrap) {
      EXPECT_LE(Bounds(batch).z, 400.f) << c.text;
    }
    // The cases share one canvas, so each text is switched off before the next one is made.
    t->gameObject()->SetActive(false);
  }
}

TEST_F(GraphicsTest, AFontThatCannotBeOpenedLogsAndDrawsNothing) {
  // Capturing starts before the font is set, so the message is caught whether the file is opened
  // at once or at the first draw.
  test::LogCapture log;
  Text* t = MakeText("关卡 1", {0.f, 0.f}, {400.f, 100.f}, TextAnchor::UpperLeft);
  t->SetFont(Font::FromFile("/nonexistent/font.ttf"));
  EXPECT_EQ(Draw().quadCount(), 0u);
  EXPECT_TRUE(log.Contains("cannot open \"/nonexistent/font.ttf\""));
  EXPECT_EQ(Draw().quadCount(), 0u);
  // Two draws but a single line: the failure has to be remembered, or the log would fill up frame
  // by frame.
  EXPECT_EQ(log.lines.size(), 1u) << "reported once";
}

TEST_F(GraphicsTest, Utf8DecodingReplacesBrokenSequences) {
  struct Case {
    std::string bytes;
    std::u32string expected;
  };
  // E5 85 B3 carries the bits 0101, 000101 and 110011, which join to U+5173. A sequence cut short
  // gives one replacement character, not one per byte. In the case with the missing continuation
  // the literal is split because the hex escape would otherwise take in the A as another digit.
  const Case cases[] = {
      {"A\xE5\x85\xB3", U"A关"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xE5\x85", U"\uFFFD"},  // cut short
      {"\xE5"
       "A",
       U"\uFFFDA"},  // continuation missing
      {"\xFF", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    std::u32string out;
    // DecodeUtf8 moves i forward itself, which is why the loop has no step. It must consume at
    // least one byte even on broken input, or this would never end. After a broken lead byte it
    // stops ahead of the A, so the A is still decoded.
    for (std::size_t i = 0; i < c.bytes.size();) out.push_back(DecodeUtf8(c.bytes, i));
    EXPECT_EQ(out, c.expected);
  }
}

// The glyph's picture is on its page where its uv says: the uv spans its pixels on that page, there is ink
// inside and none on the ring of padding around it.
void ExpectGlyphWhereItsUvSays(const Font::Glyph* g) {
  // A failed assertion leaves only this helper, so the caller goes on to its next glyph while a
  // null pointer is never followed.
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->page, nullptr);
  const int side = g->page->width();
  // The uv is a fraction of the page. Rounding matters because the product may come out a hair
  // under the whole pixel, and a plain cast would then land one pixel short. One side length
  // serves both axes as the pages are square.
  const int x0 = static_cast<int>(std::lround(g->uv.x * side));
  const int y0 = static_cast<int>(std::lround(g->uv.y * side));
  const int w = static_cast<int>(std::lround(g->uv.width * side));
  const int h = static_cast<int>(std::lround(g->uv.height * side));
  ASSERT_EQ(glm::ivec2(w, h), glm::ivec2(g->size));
  // Keeps the ring read below on the page: the loops reach from x0 - 1 to x0 + w, and the same way
  // in y.
  ASSERT_TRUE(x0 >= 1 && y0 >= 1 && x0 + w < side && y0 + h < side) << "inside the page, padding included";
  int inside = 0;
  int ring = 0;
  for (int y = y0 - 1; y <= y0 + h; ++y) {
    for (int x = x0 - 1; x <= x0 + w; ++x) {
      // With x0 = 5 and w = 10 the loop visits 4 to 15, where 4 and 15 belong to the ring and 5 to
      // 14 to the glyph. Ink in the ring would bleed into the glyph's edge when the page is
      // sampled with filtering.
      const bool edge = x < x0 || y < y0 || x == x0 + w || y == y0 + h;
      (edge ? ring : inside) += g->page->GetPixel(x, y).a > 0;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(ring, 0);
}

TEST_F(GraphicsTest, GlyphPagesStartSmallAndDoubleAsTextComes) {
  std::shared_ptr<Font> font = Font::FromFamily("Noto Sans CJK SC");
  ASSERT_TRUE(font->valid()) << "fonts-noto-cjk is needed";
  std::vector<const Font::Glyph*> glyphs = {font->GetGlyph(U'关', 40)};
  ASSERT_EQ(font->pages().size(), 1u);
  EXPECT_EQ(font->pages()[0]->width(), Font::kFirstPageSize) << "a few glyphs take a small page";
  const std::u32string text = U"关卡失败下一关レベル名前ユーザー削除リトライクリア";
  // Rising sizes fill page after page, enough to see the doubling.
  for (int size : {120, 200, Font::kMaxPixelSize})
    for (char32_t c : text) glyphs.push_back(font->GetGlyph(c, size));

  const auto& pages = font->pages();
  ASSERT_GE(pages.size(), 4u);
  for (std::size_t p = 1; p < pages.size(); ++p) {
    // Each page is twice as wide as the one before until kPageSize caps it.
    EXPECT_EQ(pages[p]->width(), std::min(pages[p - 1]->width() * 2, Font::kPageSize)) << "page " << p;
    EXPECT_EQ(pages[p]->height(), pages[p]->width()) << "page " << p;
  }
  // Done last on purpose: glyph pointers and uvs handed out early must still be right after more
  // pages have been added.
  for (const Font::Glyph* g : glyphs) ExpectGlyphWhereItsUvSays(g);
}

TEST_F(GraphicsTest, AGlyphTallerThanTheFirstPageGetsAPageThatHoldsIt) {
  // The bar reaches past the ascender and the descender: about 290 pixels at the largest raster size.
  std::shared_ptr<Font> font = Font::FromFamily("Noto Sans CJK SC");
  ASSERT_TRUE(font->valid()) << "fonts-noto-cjk is needed";
  const Font::Glyph* bar = font->GetGlyph(U'|', Font::kMaxPixelSize);
  ASSERT_NE(bar, nullptr);
  // The 2 is one pixel of padding on either side. This confirms that the bar really cannot fit a
  // page of the first size; otherwise the test would pass without testing anything.
  ASSERT_GT(bar->size.y + 2.f, static_cast<float>(Font::kFirstPageSize));
  ExpectGlyphWhereItsUvSays(bar);
  // An ordinary glyph requested after the oversized one must still be placed correctly.
  ExpectGlyphWhereItsUvSays(font->GetGlyph(U'关', 40));
}

// A glyph's coverage as it sits on its page, row by row.
std::vector<std::uint8_t> GlyphPixels(const Font::Glyph* g) {
  std::vector<std::uint8_t> pixels;
  // No glyph gives an empty list. Two missing glyphs would compare equal, which is why the caller
  // also checks that the list is not empty.
  if (!g || !g->page) return pixels;
  const int side = g->page->width();
  const int x0 = static_cast<int>(std::lround(g->uv.x * side));
  const int y0 = static_cast<int>(std::lround(g->uv.y * side));
  for (int y = y0; y < y0 + static_cast<int>(g->size.y); ++y)
    for (int x = x0; x < x0 + static_cast<int>(g->size.x); ++x) pixels.push_back(g->page->GetPixel(x, y).a);
  return pixels;
}

TEST_F(GraphicsTest, AGlyphDrawnLateIsTheSameAsWhenItIsTheFirstOneDrawn) {
  // The face's file pages are handed back after every glyph; what FreeType reads afterwards must not change.
  const std::u32string text = U"关卡失败Ag";
  std::shared_ptr<Font> forward = Font::FromFamily("Noto Sans CJK SC");
  std::shared_ptr<Font> backward = Font::FromFamily("Noto Sans CJK SC");
  ASSERT_TRUE(forward->valid()) << "fonts-noto-cjk is needed";
  for (FontStyle style : {FontStyle::Normal, FontStyle::Bold}) {
    // One font draws the text forwards and the other backwards, so a glyph that comes late in one
    // comes early in the other. Pixels are compared and not uvs, since the place on the page
    // depends on the order.
    for (char32_t c : text) forward->GetGlyph(c, 60, style);
    for (auto c = text.rbegin(); c != text.rend(); ++c) backward->GetGlyph(*c, 60, style);
    for (char32_t c : text) {
      const std::vector<std::uint8_t> late = GlyphPixels(forward->GetGlyph(c, 60, style));
      EXPECT_FALSE(late.empty()) << static_cast<std::uint32_t>(c);
      EXPECT_EQ(late, GlyphPixels(backward->GetGlyph(c, 60, style))) << static_cast<std::uint32_t>(c);
    }
  }
}

TEST_F(GraphicsTest, AFontFileThatIsNotAFontLogsAndDrawsNothing) {
  test::TempDir dir;
  for (const char* contents : {"", "not a font\n"}) {
    dir.Write("broken.ttf", contents);
    // A new capture for each file, so the message about the first cannot satisfy the check for the
    // second.
    test::LogCapture log;
    std::shared_ptr<Font> font = Font::FromFile(dir.path() / "broken.ttf");
    EXPECT_FALSE(font->valid()) << '"' << contents << '"';
    EXPECT_EQ(font->GetGlyph(U'A', 40), nullptr);
    EXPECT_TRUE(log.Contains("cannot open")) << '"' << contents << '"';
  }
}

TEST_F(GraphicsTest, ImagesTakeNativeSizeKeepAspectAndSliceTheirBorder) {
  Canvas* canvas = MakeCanvas();
  auto* handle = MakeRect(canvas->transform(), "Handle", {100.f, 100.f}, {10.f, 10.f})->AddComponent<Image>();
  handle->SetSprite(Resources::Load<Sprite>("Sprites/player_ik_ui_normal"));
  // Stops the test here if the sprite did not load, because it is dereferenced just below.
  ASSERT_TRUE(handle->sprite());
  handle->SetNativeSize();
  EXPECT_EQ(handle->rectTransform()->rect().size(), handle->sprite()->size());

  auto* wide = MakeRect(canvas->transform(), "Wide", {0.f, 0.f}, {400.f, 100.f})->AddComponent<Image>();
  wide->SetSprite(handle->sprite());
  wide->SetPreserveAspect(true);
  auto* button = MakeRect(canvas->transform(), "Button", {0.f, 500.f}, {600.f, 170.f})->AddComponent<Image>();
  button->SetSprite(Resources::Load<Sprite>("Sprites/ui_rounded_rect"));
  button->SetType(Image::Type::Sliced);
  const OverlayBatch batch = Draw();
  // One quad each for Handle and Wide, and three by three for the sliced button. In vertices,
  // Handle has 0 to 3, Wide 4 to 7, and the button starts at 8.
  ASSERT_EQ(batch.quadCount(), 1u + 1u + 9u);
  const auto& v = batch.vertices();
  // A square sprite in a 400 by 100 rectangle is limited by the height to 100 px, and centring it
  // leaves (400 - 100) / 2 = 150 px on the left.
  EXPECT_NEAR(v[6].position.x - v[4].position.x, 100.f, 1e-3f) << "square inside the wide rectangle";
  EXPECT_NEAR(v[4].position.x, 150.f, 1e-3f);
  // The sliced corner keeps its pixel size; the middle stretches.
  EXPECT_NEAR(v[8 + 2].position.x - v[8].position.x, 36.f, 1e-3f);
  // Skips the first two quads, so the box spans the button's nine pieces, which together must fill
  // its full width of 600.
  EXPECT_NEAR(Bounds(batch, 2).z - Bounds(batch, 2).x, 600.f, 1e-3f);
}

TEST_F(GraphicsTest, ButtonsAndTogglesAnswerClicksWhileInteractable) {
  Canvas* canvas = MakeCanvas();
  auto* buttonObject = MakeRect(canvas->transform(), "Button", {0.f, 0.f}, {100.f, 100.f});
  auto* picture = buttonObject->AddComponent<Image>();
  auto* button = buttonObject->AddComponent<Button>();
  int clicks = 0;
  button->onClick().AddListener([&] { ++clicks; });
  auto* toggleObject = MakeRect(canvas->transform(), "Toggle", {500.f, 0.f}, {100.f, 100.f});
  toggleObject->AddComponent<Image>();
  auto* check = MakeRect(toggleObject->transform(), "Check", {0.f, 0.f}, {50.f, 50.f})->AddComponent<Image>();
  auto* toggle = toggleObject->AddComponent<Toggle>();
  std::vector<bool> changes;
  toggle->onValueChanged().AddListener([&](bool on) { changes.push_back(on); });

  Input::InjectTouch(TouchPhase::Began, 0, {50.f, 50.f});
  // The press gets a frame of its own, as the pressed tint could not be seen if the release were
  // handled in the same one.
  app->Frame();
  EXPECT_LT(picture->tint().r, 1.f) << "pressed look";
  Input::InjectTouch(TouchPhase::Ended, 0, {50.f, 50.f});
  Tap({550.f, 50.f});
  app->Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(picture->tint(), glm::vec4(1.f));
  EXPECT_EQ(changes, std::vector<bool>{true});

  // Changes the state but not the list of changes, so code can set a toggle without setting off
  // its own listener.
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_EQ(changes, std::vector<bool>{true});
  EXPECT_FALSE(toggle->isOn());
  (void)check;

  button->SetInteractable(false);
  Tap({50.f, 50.f});
  app->Frame();
  // Still the single click from before: the tap on the disabled button was not counted.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
