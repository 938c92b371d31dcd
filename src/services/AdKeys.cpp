/*
 * Keeps a registry of ad key sources, picks one for the program and checks the form of the
 * configured keys. Static Registration objects fill the registry during start-up, and Instantiate
 * later walks it in order. AdKeysXXX reads its values from the build settings on each call and
 * stores none itself.
 */
#include "services/AdKeys.h"

#include "platform/core/Log.h"
#include "platform/sdk/BuildSettings.h"

namespace Vorlan {

std::vector<AdKeys::Entry>& AdKeys::Registered() {
  // Built on first use, so a static Registration in another source file can add to it whatever the
  // order of static initialisation.
  static std::vector<Entry> entries;
  return entries;
}

AdKeys::Registration::Registration(std::string name, std::function<std::unique_ptr<AdKeys>()> create) {
  Registered().push_back({std::move(name), std::move(create)});
}

std::unique_ptr<AdKeys> AdKeys::Instantiate() {
  for (const auto& entry : Registered()) {
    // The match is by registered name, not by type, so a source registered under either of these
    // names is passed over.
    if (entry.name != "AdKeys" && entry.name != "AdKeysManual") return entry.create();
  }
  platform::Log::Error(std::string("AdKeys") + " の派生クラスが見当たりません。");
  // The base class answers none for each key, so callers get a usable object instead of null.
  return std::make_unique<AdKeys>();
}

namespace {

// The program's own key source, found by Instantiate.
const AdKeys::Registration kRegisterBuildKeys("AdKeysXXX", [] { return std::make_unique<AdKeysXXX>(); });

bool OfForm(const std::string& value, std::size_t length, bool (*allowed)(char)) {
  // The length must match exactly; an empty value therefore fails for any nonzero length.
  if (value.size() != length) return false;
  for (char c : value) {
    if (!allowed(c)) return false;
  }
  return true;
}
bool SdkKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
bool HexChar(char c) {
  // Lower case only: "a1" passes, "A1" does not.
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool TokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<std::string> AdKeysXXX::MaxSdkKey() const {
  return platform::BuildSettings::Get(kSdkKey);
}
std::optional<std::string> AdKeysXXX::MaxInterstitialAdUnitId() const {
  return platform::BuildSettings::Get(kInterstitialUnit);
}
std::optional<std::string> AdKeysXXX::MaxBannerAdUnitId() const {
  return platform::BuildSettings::Get(kBannerUnit);
}
std::optional<std::string> AdKeysXXX::AdjustAppToken() const {
  return platform::BuildSettings::Get(kAttributionToken);
}

void AdKeysXXX::CheckForms() {
  struct Form {
    const char* name;
    std::size_t length;
    bool (*allowed)(char);
  };
  static constexpr Form kForms[] = {{kSdkKey, 86, SdkKeyChar},
                                    {kInterstitialUnit, 16, HexChar},
                                    {kBannerUnit, 16, HexChar},
                                    {kAttributionToken, 12, TokenChar}};
  for (const Form& form : kForms) {
    const auto value = platform::BuildSettings::Get(form.name);
    // An absent setting is skipped without a warning; only a supplied value is tested. The warning
    // does not stop the key from being used.
    if (value && !OfForm(*value, form.length, form.allowed)) {
      platform::Log::Warning(std::string("build settings: ") + form.name + " (" +
                             platform::BuildSettings::Mask(*value) + ") does not have its expected form");
    }
  }
}

}  // namespace Vorlan
