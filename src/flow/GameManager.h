#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

class LevelManager;
struct ReplayRecording;

// Holds the other managers, plays one level attempt after another, books each outcome in the saved progress,
// reports it to the system service and asks for an interstitial between attempts.
class GameManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<GameManager>& fields);

  static platform::Ref<GameManager> instance;

  void Initialize(std::shared_ptr<Data> data);
  void StartGame(Vorlan::HyperCasual::SystemService* system);
  // One attempt at the current level; with a replay to play, that replay instead.
  Routine CoStartLevel();
  // From the next attempt on, the game plays `recording` as the replay after a win, then ends the program
  // when next is tapped. False, with the reason, when its level is not one of the game's.
  bool PlayReplay(std::shared_ptr<const ReplayRecording> recording, std::string& error);
  void ManualLateUpdate(Data& data);

  Data& data() const { return *_data; }
  // The fields the boot scene leaves empty, of those it must set; checked when the scene is built.
  std::vector<const char*> UnsetReferences() const;
  CameraManager* camera() const;
  LevelManager* level() const;

 private:
  platform::Ref<CameraManager> _camera;
  platform::Ref<LevelManager> _level;
  platform::Ref<EffectManager> _effect;
  platform::Ref<UiManager> _ui;
  platform::Ref<DebugManager> _debug;
  std::shared_ptr<Data> _data;
  std::shared_ptr<const ReplayRecording> _replay;
  // The level that follows the one being replayed.
  std::optional<std::int32_t> _nextLevel;

  Routine CoPlayReplay();
};
