#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorlan {

// The build's key source: the ad-mediation SDK key, the ad unit ids per kind and the attribution keys. In
// this base class every key is none.
class AdKeys {
 public:
  virtual ~AdKeys() = default;
  virtual std::optional<std::string> MaxSdkKey() const { return std::nullopt; }
  virtual std::optional<std::string> MaxInterstitialAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> MaxRewardedAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> MaxBannerAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> TenjinApiKey() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustAppToken() const { return std::nullopt; }

  // A new instance of the program's key source: the first registered derived class other than AdKeysManual,
  // or AdKeys itself (with an error logged) when there is none.
  static std::unique_ptr<AdKeys> Instantiate();

  // Key sources register here, in declaration order, so that Instantiate can find them.
  struct Registration {
    Registration(std::string name, std::function<std::unique_ptr<AdKeys>()> create);
  };
  struct Entry {
    std::string name;
    std::function<std::unique_ptr<AdKeys>()> create;
  };
  static std::vector<Entry>& Registered();
};

// Keys given by the caller; never chosen by Instantiate.
class AdKeysManual final : public AdKeys {
 public:
  AdKeysManual(std::optional<std::string> maxSdkKey, std::optional<std::string> maxInterstitialAdUnitId,
               std::optional<std::string> maxRewardedAdUnitId, std::optional<std::string> maxBannerAdUnitId,
               std::optional<std::string> tenjinApiKey)
      : _maxSdkKey(std::move(maxSdkKey)),
        _maxInterstitialAdUnitId(std::move(maxInterstitialAdUnitId)),
        _maxRewardedAdUnitId(std::move(maxRewardedAdUnitId)),
        _maxBannerAdUnitId(std::move(maxBannerAdUnitId)),
        _tenjinApiKey(std::move(tenjinApiKey)) {}
  std::optional<std::string> MaxSdkKey() const override { return _maxSdkKey; }
  std::optional<std::string> MaxInterstitialAdUnitId() const override { return _maxInterstitialAdUnitId; }
  std::optional<std::string> MaxRewardedAdUnitId() const override { return _maxRewardedAdUnitId; }
  std::optional<std::string> MaxBannerAdUnitId() const override { return _maxBannerAdUnitId; }
  std::optional<std::string> TenjinApiKey() const override { return _tenjinApiKey; }

 private:
  std::optional<std::string> _maxSdkKey, _maxInterstitialAdUnitId, _maxRewardedAdUnitId, _maxBannerAdUnitId,
      _tenjinApiKey;
};

// The game's key source. Its values are build settings read from the build-settings file (names below); the
// rewarded unit is empty (the game has no rewarded adverts) and the conversion key is none.
class AdKeysXXX final : public AdKeys {
 public:
  static constexpr const char* kSdkKey = "adSdkKey";
  static constexpr const char* kInterstitialUnit = "interstitialAdUnitId";
  static constexpr const char* kBannerUnit = "bannerAdUnitId";
  static constexpr const char* kAttributionToken = "attributionAppToken";

  std::optional<std::string> MaxSdkKey() const override;
  std::optional<std::string> MaxInterstitialAdUnitId() const override;
  std::optional<std::string> MaxRewardedAdUnitId() const override { return std::string(); }
  std::optional<std::string> MaxBannerAdUnitId() const override;
  std::optional<std::string> AdjustAppToken() const override;

  // Logs a warning (key masked) for each supplied key that does not have its expected form.
  static void CheckForms();
};

}  // namespace Vorlan
