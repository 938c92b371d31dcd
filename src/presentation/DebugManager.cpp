/*
 * Builds the development panel and turns its buttons and some keys into changes of the user and
 * level records. Initialize empties the rows and leaves only the first one visible; StartLevel
 * fills them anew through Refresh, which creates each button with Button in the row chosen by
 * _layoutIndex. Retry, clear and fail only raise flags on the level record. SetDevelopmentBuild
 * has to come before Initialize, which reads the flag once to hide the panel, while UpdateEvent
 * reads it on every call.
 */
#include "presentation/DebugManager.h"

#include <algorithm>

#include "core/Saturating.h"
#include "core/UserData.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "presentation/DebugButton.h"

namespace {
bool& Development() {
  static bool development = false;
  return development;
}
// Buttons of a row sit side by side from its left edge.
constexpr float kButtonWidth = 200.f;
constexpr float kButtonGap = 12.f;
}  // namespace

void DebugManager::SetDevelopmentBuild(bool development) {
  Development() = development;
}
bool DebugManager::developmentBuild() {
  return Development();
}

void DebugManager::Describe(platform::FieldSet<DebugManager>& fields) {
  fields.Field("_root", &DebugManager::_root)
      .Field("_buttonPrefab", &DebugManager::_buttonPrefab)
      .Field("_buttonRoots", &DebugManager::_buttonRoots);
}

void DebugManager::ClearRows() {
  for (const auto& row : _buttonRoots) {
    if (!row) continue;
    // Destruction waits until the end of the frame, so old buttons are still children while
    // Refresh adds the new ones.
    for (platform::Transform* child : row->children()) platform::Destroy(child->gameObject());
  }
}

void DebugManager::Initialize() {
  if (!Development() && _root) _root->SetActive(false);
  for (std::size_t i = 0; i < _buttonRoots.size(); ++i) {
    if (_buttonRoots[i]) _buttonRoots[i]->gameObject()->SetActive(i == 0);
  }
  ClearRows();
}

void DebugManager::StartLevel(Data& data) {
  Refresh(data);
}

void DebugManager::Refresh(Data& data) {
  ClearRows();
  _layoutIndex = 0;
  const std::string levelLabel = "レベル: " + std::to_string(data.user->level) +
                                 "\n名前: " + (data.level ? data.level->name : std::string());
  // The level button, alone in row 0, folds the other rows in and out. Each row flips its own
  // state.
  Button(levelLabel, [this](DebugButton&) {
    for (std::size_t i = 1; i < _buttonRoots.size(); ++i) {
      if (_buttonRoots[i])
        _buttonRoots[i]->gameObject()->SetActive(!_buttonRoots[i]->gameObject()->activeSelf());
    }
  });
  _layoutIndex = 1;
  // The buttons hold the shared records, not the Data, which outlives no level.
  std::shared_ptr<UserData> user = data.user;
  std::shared_ptr<LevelData> level = data.level;
  // Steps to the next test and wraps round: with A, B and C, a click on C gives A. A current test
  // that is not in the list also leads to the first. The choice is saved before the label changes.
  Button(user->test, [user](DebugButton& button) {
    const auto& tests = user->tests;
    if (tests.empty()) return;
    auto it = std::find(tests.begin(), tests.end(), user->test);
    user->test = it == tests.end() || it + 1 == tests.end() ? tests.front() : *(it + 1);
    user->Save();
    button.SetLabel(user->test);
  });
  Button("ユーザー削除", [user](DebugButton&) { user->Delete(); });
  Button("リトライ", [level](DebugButton&) { level->retry = true; });
  Button("クリア", [level](DebugButton&) { level->cleared = true; });
  Button("失敗", [level](DebugButton&) { level->failed = true; });
}

DebugButton* DebugManager::Button(const std::string& text, std::function<void(DebugButton&)> onClick) {
  // SetLayoutIndex accepts any number, so the range is checked here. Without a prefab or a row
  // there is no button, and callers must expect null.
  if (!_buttonPrefab || _layoutIndex < 0 || static_cast<std::size_t>(_layoutIndex) >= _buttonRoots.size() ||
      !_buttonRoots[static_cast<std::size_t>(_layoutIndex)]) {
    return nullptr;
  }
  platform::Transform* row = _buttonRoots[static_cast<std::size_t>(_layoutIndex)];
  // Children being destroyed at the end of this frame still count; only live ones take a place.
  int place = 0;
  // Counted before the new instance joins the row, so the first button gets place 0.
  for (platform::Transform* child : row->children()) place += child->gameObject()->destroyQueued() ? 0 : 1;
  platform::GameObject* instance = _buttonPrefab->Instantiate(row);
  instance->SetActive(true);
  if (auto* rect = instance->GetComponent<platform::RectTransform>()) {
    // Place 2, the third button, lands at 2 * (200 + 12) = 424.
    rect->SetAnchoredPosition(glm::vec2(static_cast<float>(place) * (kButtonWidth + kButtonGap), 0.f));
  }
  DebugButton* button = instance->GetComponent<DebugButton>();
  if (!button) return nullptr;
  button->SetLabel(text);
  button->onClick = std::move(onClick);
  return button;
}

bool DebugManager::IsActive() const {
  return _root && _root->activeSelf();
}

void DebugManager::SetActive(bool active) {
  if (_root) _root->SetActive(active);
}

void DebugManager::UpdateEvent(Data& data) {
  if (!Development()) return;
  // Maps a letter by its distance from A, which needs the key codes for letters to be consecutive.
  auto keyDown = [](char key) {
    return platform::Input::GetKeyDown(
        static_cast<platform::KeyCode>(static_cast<int>(platform::KeyCode::A) + (key - 'A')));
  };
  // Both records must exist in a development build; they are dereferenced without a check.
  LevelData& level = *data.level;
  UserData& user = *data.user;
  if (keyDown('R')) level.retry = true;
  if (keyDown('E')) level.cleared = true;
  if (keyDown('W')) level.failed = true;
  // Skips to the next level and wraps at the end: with maxLevel 10, level 9 becomes 10 and then 0.
  // The total keeps counting across the wrap.
  if (keyDown('F')) {
    user.level = SaturatingAdd(user.level, 1);
    user.totalLevel = SaturatingAdd(user.totalLevel, 1);
    level.retry = true;
    if (user.level >= data.game->maxLevel) user.level = 0;
  }
  // Steps back one level; from level 0 it goes to -1 and then to the last, 9 when maxLevel is 10.
  if (keyDown('D')) {
    user.level = SaturatingAdd(user.level, -1);
    // Stepping back below the first level does not make the cleared count negative.
    user.totalLevel = std::max(0, SaturatingAdd(user.totalLevel, -1));
    level.retry = true;
    if (user.level < 0) user.level = data.game->maxLevel - 1;
  }
}
