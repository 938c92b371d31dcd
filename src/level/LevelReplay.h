#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/Data.h"
#include "presentation/ReplayFile.h"

// Moves a won level's recording between the level's recorders and a `ReplayRecording` (a replay file).
class LevelReplay {
 public:
  // The level's recording as its replay plays it: call once the replay has started, when nothing records
  // any more. False, with the reason, when the level kept no recording.
  static bool Capture(const Data& data, ReplayRecording& recording, std::string& error);
  // Loads `recording` into the recorders of a freshly started level, which must be the recorded one (the
  // same recorders on objects of the same names), and sets the engine's time scale last recorded, the one
  // the live replay started on. False, with the reason, when the recording does not fit.
  static bool Apply(Data& data, const ReplayRecording& recording, std::string& error);
  // Keeps the replay being played as a new file in the data folder's "Replays/" folder, named after the level
  // and the time, written atomically off the main thread; the replay screen says so once it is on disk.
  static void SaveToReplays(Data& data);
  // Called on the main thread with the path of each replay file the save button has written (the program
  // exports a clip of it next to the file).
  static void OnSaved(std::function<void(const std::filesystem::path&)> handler);
};
