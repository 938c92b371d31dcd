#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/camerarig/VirtualCamera.h"
#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

enum class CameraBlendStyle : std::uint8_t { Cut, EaseInOut, EaseIn, EaseOut, Linear };

// How the brain moves from one virtual camera to the next.
struct CameraBlendDefinition {
  CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  float duration = 2.f;  // seconds; 0 is a cut whatever the style

  bool isCut() const { return style == CameraBlendStyle::Cut || !(duration > 0.f); }
  // Share of the new camera at `progress` in [0, 1] of the blend.
  float Evaluate(float progress) const;

  static void Describe(FieldSet<CameraBlendDefinition>& fields);
};

// A blend for one pair of cameras, named by their objects; "*" stands for any camera.
struct CustomCameraBlend {
  std::string from;
  std::string to;
  CameraBlendDefinition blend;

  static void Describe(FieldSet<CustomCameraBlend>& fields);
};

enum class BrainUpdateMode : std::uint8_t {
  Automatic,  // every frame after the late update, by the engine
  Manual,     // only through ManualUpdate
};

// On the rendering camera: puts its object where the best virtual camera asks (see VirtualCamera), blending
// on a switch, adds the shake of the cameras' impulse listeners, and sets the field of view of the Camera on
// its object. Disabling it forgets the camera it
// followed and any blend in progress, so that it cuts to the best camera when enabled again.
//
// Content fields: "updateMode" ("Automatic", "Manual"), "ignoreTimeScale" (blends on unscaled time),
// "defaultBlend" { "style", "duration" }, "customBlends" [ { "from", "to", "style", "duration" } ].
class CameraBrain final : public Component {
 public:
  static void Describe(FieldSet<CameraBrain>& fields);

  BrainUpdateMode updateMode() const { return _updateMode; }
  void SetUpdateMode(BrainUpdateMode mode) { _updateMode = mode; }
  bool ignoreTimeScale() const { return _ignoreTimeScale; }
  void SetIgnoreTimeScale(bool ignore) { _ignoreTimeScale = ignore; }
  CameraBlendDefinition& defaultBlend() { return _defaultBlend; }
  std::vector<CustomCameraBlend>& customBlends() { return _customBlends; }

  // One update with this frame's delta (game or unscaled, as ignoreTimeScale says).
  void ManualUpdate();
  // One update: choose the camera, move the blend on by `deltaTime`, place the object.
  void UpdateBrain(float deltaTime);

  VirtualCamera* activeVirtualCamera() const { return _active.get(); }
  bool isBlending() const { return _blending; }
  // Seconds into the blend in progress, and its length.
  float blendElapsed() const { return _blendElapsed; }
  float blendDuration() const { return _blend.duration; }
  // What the brain shows, shake included; its field of view is the rendering camera's.
  const CameraState& outputState() const { return _output; }
  float fieldOfView() const { return _output.fieldOfView; }

  // The blend for a switch between two cameras (by object name): the first custom blend matching both
  // names, then one matching the target from any camera, then one from the source to any, else the default.
  CameraBlendDefinition BlendBetween(const std::string& from, const std::string& to) const;

  void OnEnable() override;
  void OnDisable() override;

  // Enabled brains on active objects, in the order they were enabled.
  static const std::vector<CameraBrain*>& enabledBrains();

 private:
  void Forget();

  BrainUpdateMode _updateMode = BrainUpdateMode::Automatic;
  bool _ignoreTimeScale = false;
  CameraBlendDefinition _defaultBlend;
  std::vector<CustomCameraBlend> _customBlends;

  Ref<VirtualCamera> _active;
  bool _hasOutput = false;
  bool _blending = false;
  Ref<VirtualCamera> _blendFrom;  // empty when blending from a frozen placement (an interrupted blend)
  CameraState _blendFromState;
  CameraBlendDefinition _blend;
  float _blendElapsed = 0.f;
  CameraState _output;    // with shake
  CameraState _unshaken;  // without: where an interrupted blend starts from
};

// Updates the brains in automatic mode after the late update.
class CameraRigSystem final : public EngineSystem {
 public:
  SystemOrder order() const override { return SystemOrder::CameraRig; }
  void OnAfterLateUpdate() override;

 private:
  std::vector<Ref<CameraBrain>> _brains;
};

// Component types and enumeration names of the camera rig, for content.
void RegisterCameraRigTypes();

}  // namespace platform
