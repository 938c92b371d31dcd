#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace platform {

class Text;
class Image;

// Draws what the desktop SDKs show on a phone: a full-screen advert with its countdown and close button, the
// banner strip at the bottom centre, the store-review prompt and the mediation debugger. It reads the SDKs'
// state every frame; its buttons call back into them. Lives on its own canvas above the game's.
class SdkOverlayView final : public Component {
 public:
  static constexpr int kSortingOrder = 100;
  // Makes the overlay object with its canvas in the active scene.
  static SdkOverlayView* Create();

  void Awake() override;
  void Update() override;

  GameObject* advert() const { return _advert.get(); }
  GameObject* closeButton() const { return _close.get(); }
  GameObject* banner() const { return _banner.get(); }
  GameObject* reviewPrompt() const { return _review.get(); }
  GameObject* debugger() const { return _debugger.get(); }

 private:
  void Build();
  void Refresh();
  // Sets the text only when it differs; `_scratch` keeps its capacity, so an unchanged overlay allocates
  // nothing.
  void Show(Text* text);
  bool _built = false;
  std::string _scratch;
  Ref<GameObject> _advert, _close, _banner, _review, _debugger;
  Ref<Text> _advertTitle, _countdown, _debuggerText;
  Ref<Image> _bannerImage;
};

}  // namespace platform
