/*
 * Ties the canvases to the overlay for as long as the system object lives, and processes the UI
 * events at each frame start. RegisterUiTypes stands apart from that object and makes the
 * enumeration names, assets and components known by name.
 */
#include "platform/ui/UiSystem.h"

#include "platform/resources/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace platform {

void UiSystem::OnFrameStart() {
  _events.Process();
}

UiSystem::UiSystem() {
  _pass = Overlay::AddPass([](OverlayBatch& batch) { Draw(batch); }, kOverlayOrder);
}

UiSystem::~UiSystem() {
  Overlay::RemovePass(_pass);
}

void UiSystem::Draw(OverlayBatch& batch) {
  // Runs again just before drawing, so that changes made since the frame start are in the quads.
  Canvas::RebuildAll();
  Canvas::BuildDrawList(batch);
}

void RegisterUiTypes() {
  RegisterTextEnumNames();
  RegisterEnumNames<Image::Type>({{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}});
  RegisterFontAssetType();
  RegisterProceduralSprites();
  ComponentRegistry::Register<RectTransform>("RectTransform");
  ComponentRegistry::Register<Canvas>("Canvas");
  ComponentRegistry::Register<Image>("Image");
  ComponentRegistry::Register<Text>("Text");
  ComponentRegistry::Register<Button>("Button");
  ComponentRegistry::Register<Toggle>("Toggle");
}

}  // namespace platform
