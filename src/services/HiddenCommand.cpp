#include "services/HiddenCommand.h"

#include <cmath>

#include "platform/render/Screen.h"

namespace Vorlan {

void HiddenCommand::Describe(platform::FieldSet<HiddenCommand>& fields) {
  fields.Field("password", &HiddenCommand::password);
}

void HiddenCommand::Awake() {
  // Nine spaces can never be typed, so an unset password matches nothing.
  if (password.empty()) password = std::string(9, ' ');
  word = std::string(password.size(), ' ');
}

void HiddenCommand::Raycast(const platform::PointerEventData& eventData,
                            std::vector<platform::RaycastResult>& /*resultAppendList*/) {
  // The event system hit-tests before it records a press, so a tap is seen at its first hit-test after the
  // press (a move or the release) and counted once however long the finger stays.
  const glm::vec2 screen(static_cast<float>(platform::Screen::width()),
                         static_cast<float>(platform::Screen::height()));
  HitTest(eventData.eligibleForClick, eventData.pressed, eventData.position, screen);
}

void HiddenCommand::HitTest(bool pressEligibleForClick, bool pressed, glm::vec2 position,
                            glm::vec2 screenSize) {
  if (!down && pressEligibleForClick && screenSize.x > 0.f && screenSize.y > 0.f) {
    const auto column = static_cast<int>(std::floor(position.x * 3.f / screenSize.x));
    const auto row = static_cast<int>(std::floor(position.y * 3.f / screenSize.y));
    if (column >= 0 && column <= 2 && row >= 0 && row <= 2) {
      if (!word.empty()) word.erase(0, 1);
      word.push_back(static_cast<char>('1' + column + 3 * row));
      if (word == password && _onMatch) _onMatch();
    }
  }
  down = pressed;
}

}  // namespace Vorlan
