#include "presentation/CameraManager.h"

// The camera rig (brain, update modes) is not in the engine yet; until it is, the level is filmed by the main
// camera as placed in the scene and these calls have nothing to switch.
void CameraManager::Describe(platform::FieldSet<CameraManager>& /*fields*/) {}

void CameraManager::Initialize(Data& /*data*/) {}
void CameraManager::StartLevel(Data& /*data*/) {}
void CameraManager::StartReplay(Data& /*data*/) {}
void CameraManager::ManualLateUpdate(Data& /*data*/) {}
