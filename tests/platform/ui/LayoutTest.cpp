/*
 * Checks where the UI layout puts rectangles in screen pixels, how a canvas scales to the screen,
 * and how its graphics list follows changes below it. A test builds a small tree under a canvas,
 * has it laid out by a rebuild, a frame or creation itself, then reads back corners, positions or
 * the list. Sizes and offsets go in as canvas units and come out as pixels, so the two differ once
 * the scale factor is not 1. Unless a test changes the resolution, expected values rest on the
 * fixture's 1080 x 1920 screen.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace platform;

namespace {

class LayoutTest : public test::UiTest {
 protected:
  static glm::vec4 ScreenRect(const GameObject* go) {  // x, y, width, height in pixels
    // Corner 0 is the bottom left and corner 2 the top right, so their difference is the size.
    // This holds only for a rectangle that is not rotated.
    glm::vec3 c[4];
    go->GetComponent<RectTransform>()->GetWorldCorners(c);
    return glm::vec4(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
  }
  static RectTransform* Add(Transform* parent, const char* name, glm::vec2 anchorMin, glm::vec2 anchorMax,
                            glm::vec2 pivot, glm::vec2 sizeDelta, glm::vec2 position) {
    auto* rt = GameObject::Create(name, parent)->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(sizeDelta);
    rt->SetAnchoredPosition(position);
    return rt;
  }
};

TEST_F(LayoutTest, AnchorsPivotAndSizePlaceRectanglesInScreenPixels) {
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
    glm::vec4 expected;
  };
  // With equal anchors sizeDelta is the size itself; with stretched anchors it is added to the
  // span between them. The inset band is 1080 - 100 = 980 wide around x = 540, so it starts at 50,
  // and 300 high around y = 960 + 120, so it starts at 930. The top right pivot lands at (1080 -
  // 40, 1920 - 130) = (1040, 1790), and taking off 140 each way gives (900, 1650).
  const Case cases[] = {
      {"centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200.f, 100.f},
       {0.f, 0.f},
       {440.f, 910.f, 200.f, 100.f}},
      {"top right",
       {1.f, 1.f},
       {1.f, 1.f},
       {1.f, 1.f},
       {140.f, 140.f},
       {-40.f, -130.f},
       {900.f, 1650.f, 140.f, 140.f}},
      {"full", {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f, 1080.f, 1920.f}},
      {"inset band",
       {0.f, 0.5f},
       {1.f, 0.5f},
       {0.5f, 0.5f},
       {-100.f, 300.f},
       {0.f, 120.f},
       {50.f, 930.f, 980.f, 300.f}},
      {"bottom centre",
       {0.5f, 0.f},
       {0.5f, 0.f},
       {0.5f, 0.f},
       {600.f, 170.f},
       {0.f, 220.f},
       {240.f, 220.f, 600.f, 170.f}},
  };
  Canvas* canvas = MakeCanvas();
  for (const Case& c : cases) {
    RectTransform* rt =
        Add(canvas->transform(), c.name, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.position);
    Canvas::RebuildAll();
    const glm::vec4 r = ScreenRect(rt->gameObject());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.expected[i], 1e-3f) << c.name << " component " << i;
  }
}

TEST_F(LayoutTest, ANewScreenSizeKeepsAnchoredPlacesAndTheCanvasScales) {
  Canvas* canvas = MakeCanvas();
  RectTransform* corner =
      Add(canvas->transform(), "Corner", {1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {140.f, 140.f}, {-40.f, -130.f});
  // Anchored to its parent's bottom-left corner, so it must follow the parent: after the
  // resolution halves it sits at 450 + 10 * 0.5 = 455.
  RectTransform* child =
      Add(corner->transform(), "Child", {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {20.f, 20.f}, {10.f, 10.f});
  Canvas::RebuildAll();
  // The render resolution drops to half: the canvas (matching the width) scales to 0.5.
  Screen::SetResolution(540, 960, true);
  app->Frame();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  // At full size this box starts at (900, 1650) and is 140 wide; scale 0.5 makes that (450, 825)
  // and 70.
  const glm::vec4 r = ScreenRect(corner->gameObject());
  EXPECT_NEAR(r.x, 450.f, 1e-3f);
  EXPECT_NEAR(r.y, 825.f, 1e-3f);
  EXPECT_NEAR(r.z, 70.f, 1e-3f);
  EXPECT_NEAR(child->transform()->position().x, 455.f, 1e-3f);
  // The stored offset is in canvas units, so a new resolution must not be written back into it.
  EXPECT_EQ(corner->anchoredPosition(), glm::vec2(-40.f, -130.f));

  // Moving an element through its transform (screen pixels) is what the layout keeps from then on.
  corner->transform()->SetPosition(glm::vec3(300.f, 400.f, 0.f));
  app->Frame();
  EXPECT_EQ(glm::vec2(corner->transform()->position()), glm::vec2(300.f, 400.f));
  Screen::SetResolution(1080, 1920, true);
  app->Frame();
  // The pivot is the top-right corner, 540 - 300 = 240 pixels from the right edge, which is 480
  // units at scale 0.5. At scale 1 that puts it at 1080 - 480 = 600.
  EXPECT_NEAR(corner->transform()->position().x, 1080.f - (540.f - 300.f) * 2.f, 1e-3f)
      << "the new place is kept relative to the anchor";
}

TEST_F(LayoutTest, TheCanvasIsScreenSpaceWhateverItsParentAndMatchesWidthOrHeight) {
  auto* world = GameObject::Create("Enemy");
  // None of this position, scale or rotation may reach the canvas below; the box must land just as
  // it would under a root canvas.
  world->transform()->SetPosition(glm::vec3(3.f, 1.f, 8.f));
  world->transform()->SetLocalScale(glm::vec3(2.f));
  world->transform()->SetEulerAngles(glm::vec3(0.f, 90.f, 0.f));
  auto* go = GameObject::Create("Marker canvas", world->transform());
  auto* canvas = go->AddComponent<Canvas>();
  RectTransform* box =
      Add(go->transform(), "Box", {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {100.f, 100.f}, {10.f, 20.f});
  Canvas::RebuildAll();
  EXPECT_NEAR(ScreenRect(box->gameObject()).x, 10.f, 1e-3f);
  EXPECT_NEAR(ScreenRect(box->gameObject()).w, 100.f, 1e-3f);

  // Matching the height on a screen of twice the reference height: two pixels per unit.
  canvas->SetMatchWidthOrHeight(1.f);
  // The width would give 1080 / 1080 = 1 and the height gives 1920 / 960 = 2, so a factor of 2
  // shows which side is matched.
  canvas->SetReferenceResolution({1080.f, 960.f});
  Canvas::RebuildAll();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f);
  EXPECT_NEAR(ScreenRect(box->gameObject()).w, 200.f, 1e-3f);
}

TEST_F(LayoutTest, ObjectsMadeUnderALaidOutParentArePlacedAtOnce) {
  Canvas* canvas = MakeCanvas();
  auto* go = GameObject::Create("Late", canvas->transform());
  auto* rt = go->AddComponent<RectTransform>();  // Awake runs here: centred by default
  EXPECT_EQ(glm::vec2(go->transform()->position()), glm::vec2(540.f, 960.f));
  EXPECT_TRUE(rt->ContainsScreenPoint({540.f, 960.f}));
  EXPECT_FALSE(rt->ContainsScreenPoint({540.f, 1100.f}));
  go->transform()->SetEulerAngles(glm::vec3(0.f, 0.f, 90.f));
  // Turned by 90 degrees, the width of 400 runs vertically and reaches y = 960 + 200 = 1160.
  // Unrotated, the height of 100 would end at 1010 and miss the point.
  rt->SetSizeDelta({400.f, 100.f});
  EXPECT_TRUE(rt->ContainsScreenPoint({540.f, 1100.f})) << "hit-testing follows the rotation";
}

// The graphics list is collected again only when something below the canvas changed; every kind of change
// must show in it at the next rebuild.
TEST_F(LayoutTest, TheGraphicsListFollowsActivityComponentsAndChildren) {
  Canvas* canvas = MakeCanvas();
  GameObject* a = MakeButton(canvas->transform(), "A", {0.f, 0.f}, {10.f, 10.f});
  GameObject* b = MakeButton(canvas->transform(), "B", {20.f, 0.f}, {10.f, 10.f});
  // Rebuilds before reading, so a call reflects the changes made since the last one. Joining the
  // names in list order checks the order as well as the membership.
  const auto names = [&] {
    canvas->Rebuild();
    std::string out;
    for (const Graphic* g : canvas->graphics()) out += g->gameObject()->name();
    return out;
  };
  EXPECT_EQ(names(), "AB");
  EXPECT_EQ(names(), "AB") << "unchanged";
  a->SetActive(false);
  EXPECT_EQ(names(), "B");
  a->SetActive(true);
  b->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(names(), "A");
  b->GetComponent<Image>()->SetEnabled(true);
  b->transform()->SetSiblingIndex(0);
  EXPECT_EQ(names(), "BA");
  // With only a RectTransform there is nothing to draw, so C stays out of the list until it gets
  // an Image; then it follows its parent A.
  GameObject* c = MakeRect(a->transform(), "C", {0.f, 0.f}, {5.f, 5.f});
  EXPECT_EQ(names(), "BA");
  c->AddComponent<Image>();
  EXPECT_EQ(names(), "BAC");
  // Destroying A takes its child C along, so both names go at once.
  DestroyImmediate(a);
  EXPECT_EQ(names(), "B");
  canvas->gameObject()->SetActive(false);
  canvas->gameObject()->SetActive(true);
  EXPECT_EQ(names(), "B") << "enabled again";
}

}  // namespace
