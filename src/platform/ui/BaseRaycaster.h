#pragma once

#include <climits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/PointerEventData.h"

namespace platform {

class Camera;

// Something the event system asks for hits at every hit-test: a canvas, or a custom component (a 3D picker,
// a hidden tap detector). Registered while enabled. Subclasses that override OnEnable or OnDisable must call
// these.
class BaseRaycaster : public Component {
 public:
  ~BaseRaycaster() override;

  // Appends this raycaster's hits for the pointer; the event system sorts all hits afterwards (sorting
  // layer, then sorting order, higher first; between raycasters at the same order the later registered
  // first; then depth, higher first; then distance, nearer first; then index).
  virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
  // The camera whose screen the hits belong to, if any.
  virtual Camera* eventCamera() const { return nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace platform
