#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/ContentReader.h"
#include "platform/resources/Template.h"

class DebugButton;

// Development tools: a panel of buttons over the level screen (the level, the A/B test, delete user data,
// retry, clear, fail) and keyboard shortcuts during play, both only in development builds.
class DebugManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<DebugManager>& fields);

  // Development builds show the panel and read the keys (the program's --dev).
  static void SetDevelopmentBuild(bool development);
  static bool developmentBuild();

  void Initialize();
  void StartLevel(Data& data);
  void Refresh(Data& data);
  void UpdateEvent(Data& data);
  DebugButton* Button(const std::string& text, std::function<void(DebugButton&)> onClick);
  bool IsActive() const;
  void SetActive(bool active);
  void SetLayoutIndex(std::int32_t index) { _layoutIndex = index; }

  const std::vector<platform::Ref<platform::Transform>>& buttonRoots() const { return _buttonRoots; }

 private:
  void ClearRows();

  platform::Ref<platform::GameObject> _root;
  std::shared_ptr<platform::Template> _buttonPrefab;
  std::vector<platform::Ref<platform::Transform>> _buttonRoots;
  std::int32_t _layoutIndex = 0;
};
