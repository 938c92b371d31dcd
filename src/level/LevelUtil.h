#pragma once

#include "core/Data.h"

// The rules of a level, as operations on the state tree.
class LevelUtil {
 public:
  // Sets the level up for its normal playing speed `timeScale`.
  static void StartLevel(Data& data, float timeScale);
  // An IK moment may start: none, no attack and no hit in progress, and no replay.
  static bool SetIkEnabled(const Data& data);
  // The level may be marked as won: no hit in progress and no replay.
  static bool ClearLevelEnabled(const Data& data);
  // Pushes the level's time scale to the engine, with a physics step of 0.02 s of real time.
  static void SetTimeScale(const Data& data);
  // Steps the level's runners; finished ones are removed, runners added during the walk are stepped too.
  static void RunCoroutine(Data& data);
  static void EndAttack(Data& data);
  static void ClearEventData(Data& data);
};
