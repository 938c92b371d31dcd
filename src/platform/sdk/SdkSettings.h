#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// How the desktop stand-ins for the phone SDKs behave. Read from "platform.json" in the data folder, then
// overridden by command-line flags, so that every branch of the services can be reached on a desktop.
//
//   { "country": "DE", "consentApplies": true, "adFill": 0.5, "adLatency": 1.0, "offline": false,
//     "analyticsStatus": "available", "reviewRequestError": "ErrorRequestingFlow" }
struct SdkSettings {
  // Ad mediation.
  std::string country = "US";   // the country code the network reports once initialised
  bool consentApplies = false;  // the consent dialog state reported is "applies"
  float initDelay = 1.f;        // seconds until the network reports that it is initialised
  float adFill = 1.f;           // chance (0..1) that a load fills
  float adLatency = 0.5f;       // seconds a load takes before it fills or fails
  double adRevenue = 0.012;     // revenue reported when an interstitial or rewarded advert is shown
  double bannerRevenue = 0.0008;
  float bannerRefresh = 30.f;   // seconds between banner impressions (each reports revenue)
  float adCountdown = 3.f;      // seconds before an advert's close button appears
  bool adDisplayFails = false;  // every show fails to display
  bool adNeverCloses = false;   // a shown advert never offers its close button nor reports its end
  float autoClose = -1.f;       // seconds after its close button appears at which an advert or the review
                                // prompt closes by itself (unattended runs); negative: wait for the player
  std::uint32_t adSeed = 20240601;  // fill draws are repeatable and never touch the game's random stream

  // Analytics.
  std::string analyticsStatus = "available";  // a status name, or "error" for a check that cannot start
  float analyticsDelay = 0.25f;               // seconds until the dependency check reports

  // Store review.
  std::string reviewRequestError;  // an error name forced on the request (empty: none)
  std::string reviewLaunchError;   // an error name forced on the launch
  float reviewDelay = 0.25f;       // seconds the request takes

  // Network and system.
  bool offline = false;                // reachability reports no network whatever the interfaces say
  std::string urlOpener = "xdg-open";  // program that opens a web address, started without a shell

  // Reads `file`. A missing file gives the defaults silently; a file that is not valid JSON, or a member of
  // the wrong type, is logged and the defaults (or the other members) are kept. Never throws.
  static SdkSettings Load(const std::filesystem::path& file);
};

}  // namespace platform
