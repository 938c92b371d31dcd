#include "services/SystemService.h"

namespace Vorlan::HyperCasual {

// The services (analytics, adverts, vibration) have not landed: the level hooks have nowhere to report, and
// there is never an advert to show, so the interstitial routine ends at once.
void SystemService::Describe(platform::FieldSet<SystemService>& /*fields*/) {}

void SystemService::ManualStart(std::vector<AbTestEntry> /*abTestEntries*/,
                                std::function<void()> /*onTestGroupAssign*/) {}
void SystemService::OnLevelStart() {}
void SystemService::OnLevelEnd() {}
void SystemService::OnLevelFail() {}

platform::Routine SystemService::CoShowInterstitial() {
  co_return;
}

}  // namespace Vorlan::HyperCasual
