/*
 * Builds the game's records and paces interstitials by the wall-clock time since the last one
 * completed or the record was made.
 */
#include "core/Data.h"

bool AdData::RequestInterstitial() const {
  const double elapsed = platform::WallClock::SecondsBetween(_interstitialTime, platform::WallClock::Now());
  // Strictly greater: with a duration of 30, exactly 30 seconds still answers false.
  return elapsed > static_cast<double>(_interstitialDuration);
}

void AdData::OnCompleteShowInterstitial() {
  _interstitialTime = platform::WallClock::Now();
}

Data::Data()
    : process(std::make_unique<ProcessData>()),
      game(std::make_unique<GameData>()),
      level(std::make_shared<LevelData>()) {
  user = std::make_shared<UserData>(UserData::Load());
}

void Data::StartGame() {
  game = std::make_unique<GameData>();
}
