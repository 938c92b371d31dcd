#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/Text.h"

namespace Vorlan {
namespace HyperCasual {
class SystemService;
}

// An overlay with the smoothed frame rate, a spike-weighted frame rate (a power mean of the frame times, so a
// few long frames pull it well below the average), the render resolution and its density.
class FpsView final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<FpsView>& fields);

  platform::Ref<platform::Text> text;  // the overlay is visible while this label is enabled
  float spikePower = 8.f;
  float interpolation = 0.05f;
  platform::Ref<HyperCasual::SystemService> systemService;
  float frameTime = 0.f;
  float frameTimePowered = 0.f;

  void Update() override;
  void Show(HyperCasual::SystemService* service);
  void Hide();

  bool visible() const;
  const std::string& shownText() const { return _text; }
  float averageFps() const { return 1.f / frameTime; }
  float spikeFps() const;
  // Advances the averages by one frame of `dt` seconds.
  void Sample(float dt);

 private:
  void ShowText();
  std::string _text;
};

}  // namespace Vorlan
