/*
 * Finds the objects a player can see and act on, and turns their places into screen points. Gather
 * empties the view and walks the active scene, parents before children, with Visit noting what it
 * meets; Shows then looks at the canvas found on that walk, so Gather has to run first. The view
 * holds plain pointers into the scene and does not keep the objects alive, so it should be
 * gathered anew each frame.
 */
#include "app/ScreenView.h"

#include <vector>

#include "input/DfButton.h"
#include "level/Enemy.h"
#include "level/EnemyWeakPointUi.h"
#include "level/Level.h"
#include "level/PlayerIkUi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "presentation/UiManager.h"
#include "presentation/UiReplay.h"

using platform::GameObject;
using platform::Transform;

glm::vec2 ScreenPoint(const Transform& t) {
  return glm::vec2(t.position());
}

// Corners 0 and 2 lie opposite each other, so their midpoint is the centre wherever the pivot is:
// (100, 200) and (300, 260) give (200, 230).
glm::vec2 RectCentre(const platform::RectTransform& rect) {
  glm::vec3 corners[4];
  rect.GetWorldCorners(corners);
  return glm::vec2((corners[0] + corners[2]) * 0.5f);
}

std::optional<glm::vec2> WorldOnScreen(const glm::vec3& world) {
  platform::Camera* camera = platform::Camera::main();
  if (!camera) return std::nullopt;
  const glm::vec3 s = camera->WorldToScreenPoint(world);
  if (s.z <= 0.f) return std::nullopt;  // behind the camera: nobody can see it
  return glm::vec2(s);
}

std::optional<glm::vec2> ShieldOf(const EnemyWeakPointUi& marker) {
  const Enemy* enemy = marker.gameObject()->GetComponentInParent<Enemy>();
  if (!enemy) return std::nullopt;
  std::optional<glm::vec3> at;
  // A stack stands in for recursion, so the search can stop at the first match.
  std::vector<Transform*> open = {enemy->transform()};
  while (!open.empty() && !at) {
    Transform* t = open.back();
    open.pop_back();
    GameObject& go = *t->gameObject();
    // Skipping an inactive object also skips everything below it.
    if (!go.activeInHierarchy()) continue;
    if (go.CompareTag("EnemyShield")) {
      const auto* collider = go.GetComponent<platform::Collider>();
      // The centre of the collider is preferred because a part's origin need not lie in its
      // middle.
      at = collider && collider->enabled() ? collider->bounds().center : t->position();
    }
    // Children are pushed last to first, so the first child is popped next and the search keeps
    // the order of the hierarchy.
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) open.push_back(*it);
  }
  if (!at) return std::nullopt;
  return WorldOnScreen(*at);
}

void ScreenView::Gather() {
  handles.clear();
  marker = nullptr;
  nextButton = nullptr;
  level = nullptr;
  replayCameras = nullptr;
  screens = nullptr;
  platform::Scene* scene = platform::Scene::active();
  if (!scene) return;
  for (Transform* root : scene->roots()) Visit(*root);
}

// Only direct children of the canvas count, and an inactive canvas makes them all count as hidden.
bool ScreenView::Shows(std::string_view screen) const {
  if (!screens) return false;
  for (const Transform* child : screens->transform()->children()) {
    if (child->gameObject()->name() == screen && child->gameObject()->activeInHierarchy()) return true;
  }
  return false;
}

void ScreenView::Visit(Transform& t) {
  GameObject& go = *t.gameObject();
  if (!go.activeInHierarchy()) return;
  if (go.GetComponent<PlayerIkUi>()) handles.push_back(ScreenPoint(t));
  // The first marker met is kept, as are the first level, canvas and replay cameras; for the next
  // button, the last usable one wins.
  if (auto* m = go.GetComponent<EnemyWeakPointUi>(); m && !marker) marker = m;
  if (auto* r = go.GetComponent<UiReplay>()) {
    DfButton* next = r->nextButton();
    if (next && next->isActiveAndEnabled()) nextButton = next;
  }
  if (auto* l = go.GetComponent<Level>(); l && !level) level = l;
  if (!screens && go.GetComponent<UiManager>()) screens = &go;
  // The name alone is not enough: the parent must carry the Level, so an object of the same name
  // elsewhere is passed over.
  if (!replayCameras && go.name() == "ReplayCameras" && t.parent() &&
      t.parent()->gameObject()->GetComponent<Level>()) {
    replayCameras = &go;
  }
  for (Transform* child : t.children()) Visit(*child);
}
