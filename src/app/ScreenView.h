#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace platform {
class GameObject;
class RectTransform;
class Transform;
}  // namespace platform
class DfButton;
class EnemyWeakPointUi;
class Level;

// What a player sees at the end of a frame, gathered in one walk over the active objects of the scene. The
// autoplay bot acts on it, and the web build hands it to the page.
struct ScreenView {
  std::vector<glm::vec2> handles;  // screen points of the shown limb handles
  EnemyWeakPointUi* marker = nullptr;
  DfButton* nextButton = nullptr;  // the replay screen's, while it can be tapped
  Level* level = nullptr;
  platform::GameObject* replayCameras = nullptr;
  platform::GameObject* screens = nullptr;  // the level screens' canvas

  // Forgets the previous frame's view; the handle list keeps its capacity.
  void Gather();
  // Whether the level screen of that name (for example "Success" or "Failed") is up.
  bool Shows(std::string_view screen) const;

 private:
  void Visit(platform::Transform& t);
};

// Where an object is on the screen, for objects on the overlay canvas (their positions are screen pixels).
glm::vec2 ScreenPoint(const platform::Transform& t);
glm::vec2 RectCentre(const platform::RectTransform& rect);
// The screen point of a world point seen by the main camera; nothing without one, or behind it.
std::optional<glm::vec2> WorldOnScreen(const glm::vec3& world);
// The screen point of the first active part tagged "EnemyShield" of the enemy that carries the marker.
std::optional<glm::vec2> ShieldOf(const EnemyWeakPointUi& marker);
