// The service layer's record, kept as JSON text in the preference store. A text that is not such a record
// throws (the service keeps it aside and starts a new one); an accepted record holds every field within its
// range and reads back the same from the text it writes.

#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "services/SaveData.h"

using Vorlan::HyperCasual::SaveData;

namespace {

constexpr float kDefaultDpi = 400.f;

bool InRange(const SaveData& r) {
  return std::isfinite(r.totalPlayTime) && r.totalPlayTime >= 0.0 && std::isfinite(r.urpDpi) &&
         r.urpDpi > 0.f && (r.msaa == 1 || r.msaa == 2 || r.msaa == 4) && r.interstitialCount >= 0 &&
         r.rewardedCount >= 0 && r.bannerCount >= 0;
}

bool Same(const SaveData& a, const SaveData& b) {
  return a.totalPlayTime == b.totalPlayTime && a.vibrationEnabled == b.vibrationEnabled &&
         a.soundEnabled == b.soundEnabled && a.testGroupAssigned == b.testGroupAssigned &&
         a.reviewRequested == b.reviewRequested && a.testGroupValues == b.testGroupValues &&
         a.urpDpi == b.urpDpi && a.msaa == b.msaa && a.interstitialCount == b.interstitialCount &&
         a.rewardedCount == b.rewardedCount && a.bannerCount == b.bannerCount &&
         a.firstOpenTime == b.firstOpenTime;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<SaveData> record;
  try {
    record = SaveData::FromJson(fuzz::Text(data, size), kDefaultDpi);
  } catch (const std::exception&) {
    return 0;
  }
  if (!record) return 0;
  record->Verify(kDefaultDpi);  // as the service does after reading
  fuzz::Expect(InRange(*record), "an accepted service record holds every field within its range");

  std::optional<SaveData> reread;
  try {
    reread = SaveData::FromJson(record->ToJson(), kDefaultDpi);
  } catch (const std::exception& e) {
    fuzz::Expect(false, std::string("a written service record reads back: ") + e.what());
  }
  fuzz::Expect(reread && Same(*record, *reread), "a written service record reads back unchanged");
  return 0;
}
