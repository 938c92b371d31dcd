#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/resources/ContentReader.h"
#include "platform/ui/BaseRaycaster.h"

namespace Vorlan {

// An invisible detector of a secret tap sequence on a 3 x 3 grid of the screen: "1" is the bottom-left cell,
// "3" the bottom-right, "9" the top-right. It takes part in every hit-test of the event system and never
// reports a hit, so it blocks no other input.
class HiddenCommand final : public platform::BaseRaycaster {
 public:
  static void Describe(platform::FieldSet<HiddenCommand>& fields);

  std::string password;
  std::string word;
  bool down = false;

  const std::function<void()>& onMatch() const { return _onMatch; }
  void SetOnMatch(std::function<void()> onMatch) { _onMatch = std::move(onMatch); }

  void Awake() override;
  // The event system's hit-test: watches the pointer and never adds a hit.
  void Raycast(const platform::PointerEventData& eventData,
               std::vector<platform::RaycastResult>& resultAppendList) override;
  // One hit-test: whether the pointer reports a press that can still become a click, whether it is pressed,
  // its position (pixels, origin bottom left) and the screen size.
  void HitTest(bool pressEligibleForClick, bool pressed, glm::vec2 position, glm::vec2 screenSize);

 private:
  std::function<void()> _onMatch;
};

}  // namespace Vorlan
