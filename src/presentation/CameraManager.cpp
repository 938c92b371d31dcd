#include "presentation/CameraManager.h"

#include "platform/core/Log.h"

void CameraManager::Describe(platform::FieldSet<CameraManager>& fields) {
  fields.Field("_mainCamera", &CameraManager::_mainCamera).Field("_brain", &CameraManager::_brain);
}

void CameraManager::Initialize(Data& /*data*/) {}

void CameraManager::StartLevel(Data& /*data*/) {
  ResetBrain(platform::BrainUpdateMode::Automatic);
}

void CameraManager::StartReplay(Data& /*data*/) {
  ResetBrain(platform::BrainUpdateMode::Manual);
}

void CameraManager::ManualLateUpdate(Data& /*data*/) {
  platform::CameraBrain* brain = _brain.get();
  if (brain && brain->updateMode() == platform::BrainUpdateMode::Manual) brain->ManualUpdate();
}

void CameraManager::ResetBrain(platform::BrainUpdateMode mode) {
  platform::CameraBrain* brain = _brain.get();
  if (!brain) {
    platform::Log::Error(
        "[CameraManager] no camera brain is set; the level is filmed from where the camera stands");
    return;
  }
  // Off and on again: the brain forgets the camera it followed and any blend of the previous phase.
  brain->SetEnabled(false);
  brain->SetEnabled(true);
  brain->SetUpdateMode(mode);
}
