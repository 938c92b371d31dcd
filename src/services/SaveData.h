#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vorlan::HyperCasual {

// The service layer's own small record, kept as JSON text in the preference store.
class SaveData {
 public:
  explicit SaveData(float urpDpi);

  double totalPlayTime = 0.0;
  bool vibrationEnabled = true;
  bool soundEnabled = true;
  bool testGroupAssigned = false;
  bool reviewRequested = false;
  std::vector<std::string> testGroupValues;
  float urpDpi = 0.f;
  std::int32_t msaa = 1;
  std::int32_t interstitialCount = 0;
  std::int32_t rewardedCount = 0;
  std::int32_t bannerCount = 0;
  std::string firstOpenTime;

  // An msaa of 0 becomes 1 and a urpDpi of 0 the given density.
  void Verify(float defaultUrpDpi);

  std::string ToJson() const;
  // The record stored as `text`: none for an empty text or JSON null; members that are absent keep the
  // defaults of a new record. Throws std::runtime_error for text that is not such a record.
  static std::optional<SaveData> FromJson(const std::string& text, float defaultUrpDpi);
};

}  // namespace Vorlan::HyperCasual
