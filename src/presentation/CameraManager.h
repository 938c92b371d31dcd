#pragma once

#include "core/Data.h"
#include "platform/camerarig/CameraBrain.h"
#include "platform/core/Component.h"
#include "platform/render/Camera.h"
#include "platform/resources/ContentReader.h"

// Owns the main camera and the camera rig's brain on it; switches the brain between automatic updates
// (play) and manual ones (replay, where it must see the poses set in the same late update).
class CameraManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<CameraManager>& fields);

  platform::Camera* mainCamera() const { return _mainCamera.get(); }
  platform::CameraBrain* brain() const { return _brain.get(); }

  void Initialize(Data& data);
  // A fresh brain in automatic mode for every attempt.
  void StartLevel(Data& data);
  // A fresh brain, updated by hand from now on.
  void StartReplay(Data& data);
  // Updates the brain once when it is in manual mode.
  void ManualLateUpdate(Data& data);

 private:
  void ResetBrain(platform::BrainUpdateMode mode);

  platform::Ref<platform::Camera> _mainCamera;
  platform::Ref<platform::CameraBrain> _brain;
};
