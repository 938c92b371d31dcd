/*
 * Builds a hidden set of panels once and then, every frame, shows or hides them to match the state
 * of the desktop advert network and store review. Data flows one way in Refresh, from the SDKs to
 * the panels; button clicks go the other way, calling the SDK, and the panel changes when a later
 * Refresh reads the new state. When a desktop implementation is not installed, its panels stay
 * hidden. Text passes through one shared scratch string, which is filled and shown before the next
 * label uses it.
 */
#include "platform/sdk/SdkOverlay.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/sdk/DesktopAdNetwork.h"
#include "platform/sdk/DesktopStoreReview.h"
#include "platform/sdk/Sdk.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace platform {

namespace {

// Equal anchors fix the rectangle to a point and make size its real size. With anchors from 0 to 1
// it stretches with its parent, and size is added to the parent's, so negative values inset it.
RectTransform* Place(GameObject* go, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                     glm::vec2 size, glm::vec2 position) {
  auto* rect = go->AddComponent<RectTransform>();
  rect->SetAnchorMin(anchorMin);
  rect->SetAnchorMax(anchorMax);
  rect->SetPivot(pivot);
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(position);
  return rect;
}

// The raycast argument decides whether the panel catches pointer input: the advert, the prompt and
// the debugger do, while the banner and the card do not.
GameObject* Panel(const char* name, Transform* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                  glm::vec2 pivot, glm::vec2 size, glm::vec2 position, glm::vec4 color, bool raycast) {
  GameObject* go = GameObject::Create(name, parent);
  Place(go, anchorMin, anchorMax, pivot, size, position);
  auto* image = go->AddComponent<Image>();
  image->SetColor(color);
  image->SetRaycastTarget(raycast);
  return go;
}

Text* Label(const char* name, Transform* parent, const std::string& text, int size, glm::vec4 color,
            TextAnchor alignment = TextAnchor::MiddleCenter) {
  GameObject* go = GameObject::Create(name, parent);
  // Fills the parent less 40 by 20 units, which leaves a margin of 20 at each side and 10 above
  // and below.
  Place(go, glm::vec2(0.f), glm::vec2(1.f), glm::vec2(0.5f), glm::vec2(-40.f, -20.f), glm::vec2(0.f));
  auto* label = go->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlignment(alignment);
  // Keeps the caption from taking pointer hits meant for the button beneath it.
  label->SetRaycastTarget(false);
  return label;
}

GameObject* TextButton(const char* name, Transform* parent, const std::string& text, glm::vec2 anchor,
                       glm::vec2 size, glm::vec2 position, glm::vec4 color, std::function<void()> onClick) {
  // Both anchors are the same point and the pivot is the middle, so position is the button's
  // centre relative to that point.
  GameObject* go = Panel(name, parent, anchor, anchor, glm::vec2(0.5f), size, position, color, true);
  auto* button = go->AddComponent<Button>();
  button->SetTargetGraphic(go->GetComponent<Image>());
  button->onClick().AddListener(std::move(onClick));
  Label("Label", go->transform(), text, 40, glm::vec4(1.f));
  return go;
}

}  // namespace

// The view is added after the canvas, so the canvas is already on the object when Awake builds the
// panels below it.
SdkOverlayView* SdkOverlayView::Create() {
  GameObject* go = GameObject::Create("SdkOverlay");
  auto* canvas = go->AddComponent<Canvas>();
  canvas->SetSortingOrder(kSortingOrder);
  canvas->SetReferenceResolution(glm::vec2(1080.f, 1920.f));
  return go->AddComponent<SdkOverlayView>();
}

void SdkOverlayView::Awake() {
  Build();
}

void SdkOverlayView::Build() {
  // Guards against a second Awake, which would otherwise add a duplicate of each panel.
  if (_built) return;
  _built = true;
  Transform* root = transform();

  // The banner: a strip at the bottom centre in the network's background colour.
  GameObject* banner = Panel("Banner", root, glm::vec2(0.5f, 0.f), glm::vec2(0.5f, 0.f), glm::vec2(0.5f, 0.f),
                             glm::vec2(960.f, 150.f), glm::vec2(0.f), glm::vec4(1.f, 1.f, 1.f, 0.8f), false);
  _bannerImage = banner->GetComponent<Image>();
  Label("Text", banner->transform(), "Desktop ad network \u00b7 banner", 36,
        glm::vec4(0.2f, 0.2f, 0.2f, 1.f));
  banner->SetActive(false);
  _banner = banner;

  // The full-screen advert.
  GameObject* advert = Panel("Advert", root, glm::vec2(0.f), glm::vec2(1.f), glm::vec2(0.5f), glm::vec2(0.f),
                             glm::vec2(0.f), glm::vec4(0.06f, 0.07f, 0.12f, 1.f), true);
  GameObject* card =
      Panel("Card", advert->transform(), glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f),
            glm::vec2(900.f, 600.f), glm::vec2(0.f, 80.f), glm::vec4(0.95f, 0.75f, 0.2f, 1.f), false);
  _advertTitle = Label("Title", card->transform(), "Advertisement", 64, glm::vec4(0.1f, 0.1f, 0.1f, 1.f));
  GameObject* countdown = GameObject::Create("Countdown", advert->transform());
  Place(countdown, glm::vec2(1.f), glm::vec2(1.f), glm::vec2(1.f), glm::vec2(420.f, 100.f),
        glm::vec2(-40.f, -120.f));
  _countdown = Label("Text", countdown->transform(), "", 40, glm::vec4(1.f), TextAnchor::MiddleRight);
  // The centre lies 190 left of the right edge and half the width is 150, so the button ends 40
  // from the edge, in line with the countdown text box.
  _close =
      TextButton("CloseButton", advert->transform(), "\u00d7 Close", glm::vec2(1.f), glm::vec2(300.f, 110.f),
                 glm::vec2(-190.f, -120.f), glm::vec4(0.2f, 0.2f, 0.2f, 0.9f), [] {
                   // The network is looked up at the click and not captured, since Sdk::Install or
                   // SetAds may have destroyed the one that existed when the panel was built.
                   if (auto* ads = Sdk::desktopAds()) ads->ClickClose();
                 });
  advert->SetActive(false);
  _advert = advert;

  // The store-review prompt.
  GameObject* review = Panel("ReviewPrompt", root, glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f),
                             glm::vec2(860.f, 520.f), glm::vec2(0.f), glm::vec4(1.f), true);
  GameObject* question = GameObject::Create("Question", review->transform());
  Place(question, glm::vec2(0.f, 1.f), glm::vec2(1.f), glm::vec2(0.5f, 1.f), glm::vec2(0.f, 260.f),
        glm::vec2(0.f));
  Label("Text", question->transform(), "Enjoying Slowstrike?\nRate it \u2605\u2605\u2605\u2605\u2605", 48,
        glm::vec4(0.1f, 0.1f, 0.1f, 1.f));
  // The two buttons are centred at -190 and 190 and are 340 wide, so their inner edges lie at -20
  // and 20, a gap of 40.
  TextButton("NotNow", review->transform(), "Not now", glm::vec2(0.5f, 0.f), glm::vec2(340.f, 110.f),
             glm::vec2(-190.f, 100.f), glm::vec4(0.6f, 0.6f, 0.6f, 1.f), [] {
               if (auto* r = Sdk::desktopReview()) r->Dismiss(false);
             });
  TextButton("Rate", review->transform(), "Rate", glm::vec2(0.5f, 0.f), glm::vec2(340.f, 110.f),
             glm::vec2(190.f, 100.f), glm::vec4(0.2f, 0.5f, 0.95f, 1.f), [] {
               if (auto* r = Sdk::desktopReview()) r->Dismiss(true);
             });
  review->SetActive(false);
  _review = review;

  // The mediation debugger.
  GameObject* debugger =
      Panel("MediationDebugger", root, glm::vec2(0.f), glm::vec2(1.f), glm::vec2(0.5f),
            glm::vec2(-80.f, -400.f), glm::vec2(0.f), glm::vec4(0.f, 0.f, 0.f, 0.9f), true);
  // The body is 200 shorter than the panel and moved up by 60, so it starts 160 above the bottom
  // edge. The close button is centred at 90 with a height of 110 and ends at 145, just below it.
  GameObject* body = GameObject::Create("Body", debugger->transform());
  Place(body, glm::vec2(0.f), glm::vec2(1.f), glm::vec2(0.5f), glm::vec2(-40.f, -200.f),
        glm::vec2(0.f, 60.f));
  _debuggerText =
      Label("Text", body->transform(), "", 34, glm::vec4(0.8f, 1.f, 0.8f, 1.f), TextAnchor::UpperLeft);
  TextButton("CloseButton", debugger->transform(), "Close", glm::vec2(0.5f, 0.f), glm::vec2(400.f, 110.f),
             glm::vec2(0.f, 90.f), glm::vec4(0.5f, 0.2f, 0.2f, 1.f), [] {
               if (auto* ads = Sdk::desktopAds()) ads->CloseDebugger();
             });
  debugger->SetActive(false);
  _debugger = debugger;
}

void SdkOverlayView::Update() {
  Refresh();
}

// Reads everything afresh and remembers nothing between frames, so a panel also disappears when
// its SDK is replaced while it is showing.
void SdkOverlayView::Refresh() {
  DesktopAdNetwork* ads = Sdk::desktopAds();
  // Points at the network's optional advert: null means there is no desktop network, an empty
  // optional that no advert is up.
  const auto* showing = ads ? &ads->showing() : nullptr;
  const bool advertUp = showing && showing->has_value();
  if (_advert) _advert->SetActive(advertUp);
  if (advertUp) {
    const auto& s = **showing;
    if (_advertTitle) {
      _scratch = s.kind == DesktopAdNetwork::Kind::Interstitial ? "Interstitial" : "Rewarded";
      _scratch += " advertisement\n";
      _scratch += s.adUnitId;
      Show(_advertTitle.get());
    }
    // Seconds left before the close button is due; rounded up below, so 3 - 0.4 = 2.6 reads "Close
    // in 3" and zero is never displayed.
    const float left = s.countdown - s.elapsed;
    if (_countdown) {
      _scratch.clear();
      if (!s.closeVisible && left > 0.f) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "Close in %d", static_cast<int>(std::ceil(left)));
        _scratch = seconds;
      } else if (!s.closeVisible) {
        _scratch = "\u2026";
      }
      Show(_countdown.get());
    }
    if (_close) _close->SetActive(s.closeVisible);
  }
  const auto* banner = ads ? &ads->banner() : nullptr;
  const bool bannerUp = banner && banner->has_value() && (*banner)->visible;
  if (_banner) _banner->SetActive(bannerUp);
  // Set every frame while the banner is up, so a changed colour appears without rebuilding the
  // panel.
  if (bannerUp && _bannerImage) _bannerImage->SetColor((*banner)->color);

  DesktopStoreReview* review = Sdk::desktopReview();
  if (_review) _review->SetActive(review && review->promptVisible());

  const bool debuggerUp = ads && ads->debuggerVisible();
  if (_debugger) _debugger->SetActive(debuggerUp);
  // The debugger text is fetched only while the panel is open.
  if (debuggerUp && _debuggerText) {
    _scratch = ads->debuggerText();
    Show(_debuggerText.get());
  }
}

// Expects the wanted text in _scratch and a non-null label, both of which Refresh has seen to.
void SdkOverlayView::Show(Text* text) {
  if (text->text() != _scratch) text->SetText(_scratch);
}

}  // namespace platform
