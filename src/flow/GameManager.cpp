#include "flow/GameManager.h"

#include <limits>
#include <stdexcept>

#include "flow/LevelManager.h"
#include "level/EffectManager.h"
#include "level/Level.h"
#include "level/LevelReplay.h"
#include "level/LevelUtil.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "presentation/CameraManager.h"
#include "presentation/DebugManager.h"
#include "presentation/UiManager.h"
#include "services/SystemService.h"

using platform::Log;

platform::Ref<GameManager> GameManager::instance;

void GameManager::Describe(platform::FieldSet<GameManager>& fields) {
  fields.Field("_camera", &GameManager::_camera)
      .Field("_level", &GameManager::_level)
      .Field("_effect", &GameManager::_effect)
      .Field("_ui", &GameManager::_ui)
      .Field("_debug", &GameManager::_debug);
}

std::vector<const char*> GameManager::UnsetReferences() const {
  std::vector<const char*> unset;
  if (!_camera) unset.push_back("_camera");
  if (!_level) unset.push_back("_level");
  if (!_effect) unset.push_back("_effect");
  if (!_ui) unset.push_back("_ui");
  if (!_debug) unset.push_back("_debug");
  return unset;
}

void GameManager::Initialize(std::shared_ptr<Data> data) {
  Log::Info("[GameManager.CoInitialize]");
  instance = this;
  _data = std::move(data);
  _camera->Initialize(*_data);
  _level->Initialize(*_data);
  _effect->Initialize(*_data);
  _ui->Initialize(*_data);
  _debug->Initialize();
}

void GameManager::StartGame(Vorlan::HyperCasual::SystemService* system) {
  GameData& game = *_data->game;
  game.system = system;
  game.camera = _camera;
  game.effect = _effect;
  game.debug = _debug;
  game.ui = _ui;
  game.maxLevel = _level->maxLevel();
}

bool GameManager::PlayReplay(std::shared_ptr<const ReplayRecording> recording, std::string& error) {
  if (!_level || !_level->HasLevel(recording->levelName)) {
    error = "the replay's level is not in the level list";
    return false;
  }
  _replay = std::move(recording);
  return true;
}

Routine GameManager::CoPlayReplay() {
  Data& data = *_data;
  Log::Info("[GameManager.CoPlayReplay] " + _replay->levelName);
  // Only a level that records has the recorders a replay poses.
  data.user->testReplay = true;
  std::string failure;
  try {
    _level->StartLevel(data, _replay->levelName);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) {
    _camera->StartLevel(data);
    _ui->StartLevel(data);
    _debug->StartLevel(data);
    Level& root = *data.level->root;
    root.SetData(&data);
    LevelUtil::StartLevel(data, root.timeScale());
    if (!LevelUtil::FindRootChild(data, "ReplayCameras"))
      failure = "the level \"" + data.level->name + "\" has no replay cameras";
    else
      LevelReplay::Apply(data, *_replay, failure);
  }
  if (failure.empty()) co_yield LevelUtil::CoReplay(data);
  // Next was tapped (or the replay cannot be played): the viewer has done its work.
  if (auto* app = platform::Application::instance()) app->Quit(failure.empty() ? 0 : 1, failure);
  for (;;) co_yield nullptr;
}

Routine GameManager::CoStartLevel() {
  Data& data = *_data;
  if (_replay) {
    co_yield CoPlayReplay();
    co_return;
  }
  Log::Info("[GameManager.CoStartLevel] Level:" + std::to_string(data.user->level));
  data.user->Save();

  std::string failure;
  try {
    _level->StartLevel(data);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    // No level can be played from this content: stop the program with the reason rather than retrying
    // every frame.
    Log::Error(failure);
    if (auto* app = platform::Application::instance()) app->Quit(1, failure);
    for (;;) co_yield nullptr;
  }
  _camera->StartLevel(data);
  _ui->StartLevel(data);
  _debug->StartLevel(data);
  Vorlan::HyperCasual::SystemService* system = data.game->system.get();
  if (system) system->OnLevelStart();

  co_yield data.level->root->CoStartLevel(data);

  LevelData& level = *data.level;
  if (level.cleared) {
    data.user->ClearLevel();
    if (system) system->OnLevelEnd();
  } else if (level.failed || level.retry) {
    data.user->Save();
    if (system) system->OnLevelFail();
  }

  if (!data.game->editorMode && data.game->ad.RequestInterstitial()) {
    Log::Info("[GameManager.CoStartLevel] インステを表示します");
    if (system) co_yield system->CoShowInterstitial();
    data.game->ad.OnCompleteShowInterstitial();
  }
}

CameraManager* GameManager::camera() const {
  return _camera.get();
}
LevelManager* GameManager::level() const {
  return _level.get();
}

void GameManager::ManualLateUpdate(Data& data) {
  if (!data.level || !data.level->root) return;
  data.level->root->ManualLateUpdate(data);
  if (_camera) _camera->ManualLateUpdate(data);
  // A replay is only shown for a won level, so the level after it is the one to come; its frames have
  // time to spare. The number is taken before the win is booked (the interstitial after the booking still
  // shows this level). The replay viewer plays no level after its own.
  if (!data.level->replay) {
    _nextLevel.reset();
  } else if (!_replay && _level) {
    if (!_nextLevel) {
      const std::int32_t level = data.user->level;
      _nextLevel = level < std::numeric_limits<std::int32_t>::max() ? level + 1 : level;
    }
    _level->PrepareLevel(data, *_nextLevel);
  }
}
