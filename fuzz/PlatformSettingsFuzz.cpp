// platform.json in the data folder: how the desktop stand-ins of the phone services behave. The reader never
// throws; whatever the file holds, the settings it gives are ones the stand-ins can run with.

#include <cmath>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/sdk/SdkSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto settings = platform::SdkSettings::Load(fuzz::WriteScratch("platform.json", data, size));
  fuzz::Expect(settings.adFill >= 0.f && settings.adFill <= 1.f, "the fill rate lies within 0..1");
  for (const float seconds :
       {settings.initDelay, settings.adLatency, settings.bannerRefresh, settings.adCountdown,
        settings.autoClose, settings.analyticsDelay, settings.reviewDelay}) {
    fuzz::Expect(std::isfinite(seconds), "every delay is a finite number of seconds");
  }
  fuzz::Expect(std::isfinite(settings.adRevenue) && std::isfinite(settings.bannerRevenue),
               "revenues are finite");
  return 0;
}
