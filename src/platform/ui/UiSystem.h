#pragma once

#include "platform/core/Application.h"
#include "platform/render/Overlay.h"
#include "platform/ui/EventSystem.h"

namespace platform {

// The UI's part of the frame: at the frame start, after the input system, canvases are laid out and the
// frame's pointer events delivered (so the handlers' state is set before any Update); when the renderer
// draws the 2D layer, the canvases are laid out again and drawn through an overlay pass.
class UiSystem final : public EngineSystem {
 public:
  // The overlay order of the canvases; passes drawn over the UI use a higher one.
  static constexpr int kOverlayOrder = 0;

  UiSystem();
  ~UiSystem() override;
  EventSystem& eventSystem() { return _events; }

  SystemOrder order() const override { return SystemOrder::Ui; }
  void OnFrameStart() override;

  // Lays out every canvas and appends its quads (what the overlay pass does).
  static void Draw(OverlayBatch& batch);

 private:
  EventSystem _events;
  int _pass = 0;
};

// Registers the UI component types, enumeration names, the font asset type and the procedural sprites with
// the content loader.
void RegisterUiTypes();

}  // namespace platform
