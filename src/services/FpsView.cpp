/*
 * Keeps two smoothed averages of the frame time and shows them as frame rates. Update samples
 * every time it runs, even while the label is disabled, so the averages are current when Show
 * enables it; the text is rebuilt only while visible.
 */
#include "services/FpsView.h"

#include <cmath>

#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "services/NumberText.h"
#include "services/SystemService.h"

namespace Vorlan {

void FpsView::Describe(platform::FieldSet<FpsView>& fields) {
  fields.Field("text", &FpsView::text)
      .Field("spikePower", &FpsView::spikePower)
      .Field("interpolation", &FpsView::interpolation);
}

void FpsView::Sample(float dt) {
  // By default each frame moves the average 5% of the way: from 0.010 s, one frame of 0.110 s
  // gives 0.015 s.
  frameTime = platform::math::Lerp(frameTime, dt, interpolation);
  frameTimePowered = platform::math::Lerp(frameTimePowered, std::pow(dt, spikePower), interpolation);
}

float FpsView::spikeFps() const {
  // The root undoes the power taken in Sample, so once settled on steady 0.02 s frames this gives
  // 50.
  return 1.f / std::pow(frameTimePowered, 1.f / spikePower);
}

bool FpsView::visible() const {
  return text && text->enabled();
}

void FpsView::Update() {
  Sample(platform::Time::unscaledDeltaTime());
  if (visible()) ShowText();
}

void FpsView::ShowText() {
  const HyperCasual::SystemService* service = systemService.get();
  _text = "AVG: " + NumberText::Format(averageFps(), 1) + "\nSPK: " + NumberText::Format(spikeFps(), 1) +
          "\n" + std::to_string(service ? service->ScreenWidth() : 0) + "x" +
          std::to_string(service ? service->ScreenHeight() : 0) +
          " dpi=" + NumberText::Shortest(service ? service->ScreenDpi() : 0.f);
  if (text) text->SetText(_text);
}

void FpsView::Show(HyperCasual::SystemService* service) {
  systemService = service;
  if (text) text->SetEnabled(true);
  ShowText();
}

void FpsView::Hide() {
  if (text) text->SetEnabled(false);
}

}  // namespace Vorlan
