#include "flow/MainManager.h"

#include <clocale>
#include <locale>

#include "flow/GameManager.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "services/SystemService.h"

void MainManager::Describe(platform::FieldSet<MainManager>& fields) {
  fields.Field("_system", &MainManager::_system).Field("_game", &MainManager::_game);
}

std::vector<const char*> MainManager::UnsetReferences() const {
  std::vector<const char*> unset;
  if (!_system) unset.push_back("_system");
  if (!_game) unset.push_back("_game");
  return unset;
}

void MainManager::OnEnable() {
  // Numbers are formatted and parsed the same way whatever the device's language.
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  Initialize();
}

void MainManager::Initialize() {
  try {
    _coroutine = std::make_unique<ManualCoroutine>(CoInitialize(), true);
  } catch (const std::exception& e) {
    // Without its state (an unwritable data folder, say) the game has nothing to play: the run ends with the
    // reason instead of running frames with no level.
    if (auto* app = platform::Application::instance()) app->Quit(1, std::string("cannot start: ") + e.what());
    throw;
  }
}

Routine MainManager::CoInitialize() {
  platform::Log::Info("[MainManager.CoInitialize]");
  if (_data) _data->process->initialize = true;
  _data = std::make_shared<Data>();
  _data->process->initialize = true;

  Vorlan::HyperCasual::AbTestEntry entry;
  entry.index = 0;
  entry.prefix = "df";
  entry.values = _data->user->tests;
  _system->ManualStart({entry}, {});
  _game->Initialize(_data);
  co_yield nullptr;

  _data->process->initialize = false;
  co_yield CoStartGame();
}

Routine MainManager::CoStartGame() {
  platform::Log::Info("[MainManager.CoStartGame]");
  _data->StartGame();
  _game->StartGame(_system.get());
  for (;;) co_yield _game->CoStartLevel();
}

void MainManager::Update() {
  if (_data && _coroutine) _coroutine->MoveNext();
}

void MainManager::LateUpdate() {
  if (_data && _game) _game->ManualLateUpdate(*_data);
}
