#include "presentation/DebugManager.h"

// The debug keys and panel come with the development tools; until then the hooks have nothing to do.
void DebugManager::Describe(platform::FieldSet<DebugManager>& /*fields*/) {}

void DebugManager::Initialize() {}
void DebugManager::StartLevel(Data& /*data*/) {}
void DebugManager::UpdateEvent(Data& /*data*/) {}
