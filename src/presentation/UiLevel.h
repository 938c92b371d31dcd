#pragma once

#include <glm/glm.hpp>

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Text;
}

// The level label: "关卡 " and the number of the level being played, counted from 1 over every cleared
// level, in one colour during play and another during the replay.
class UiLevel final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<UiLevel>& fields);

  void Initialize() {}
  void StartLevel(Data& data);
  void StartReplay();

 private:
  platform::Ref<platform::Text> _text;
  glm::vec4 _defaultColor{1.f};
  glm::vec4 _replayColor{1.f};
};
