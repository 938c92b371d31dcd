#pragma once

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

// Owns the main camera and the camera rig's brain; switches the brain between automatic (play) and manual
// (replay) updates.
class CameraManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<CameraManager>& fields);

  void Initialize(Data& data);
  void StartLevel(Data& data);
  void StartReplay(Data& data);
  void ManualLateUpdate(Data& data);
};
