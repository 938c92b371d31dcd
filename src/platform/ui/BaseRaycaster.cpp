/*
 * Keeps a raycaster registered with the event system while enabled; disabling, destroying and
 * destruction may each unregister the same pointer.
 */
#include "platform/ui/BaseRaycaster.h"

#include "platform/ui/EventSystem.h"

namespace platform {

BaseRaycaster::~BaseRaycaster() {
  EventSystem::UnregisterRaycaster(this);
}
void BaseRaycaster::OnEnable() {
  EventSystem::RegisterRaycaster(this);
}
void BaseRaycaster::OnDisable() {
  EventSystem::UnregisterRaycaster(this);
}
void BaseRaycaster::OnDestroy() {
  EventSystem::UnregisterRaycaster(this);
}

}  // namespace platform
