#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"
#include "services/AdKeys.h"

namespace Vorlan {

class HiddenCommand;

// Starts the ad-mediation SDK with the build's key, puts up the banner once it is ready, starts the
// attribution tracker, and lets its hidden command open the mediation debugger.
class ScalabilityAdWrapper final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<ScalabilityAdWrapper>& fields);

  platform::Ref<HiddenCommand> hiddenCommand;
  bool bannerEnabled = true;

  bool bannerInitComplete() const { return _bannerInitComplete; }
  bool maxSdkInitComplete() const { return _maxSdkInitComplete; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnMaxSdkInitialized();

 private:
  bool _bannerInitComplete = false;
  bool _maxSdkInitComplete = false;
  std::unique_ptr<AdKeys> _adKeys;
  int _initListener = 0;
};

}  // namespace Vorlan
