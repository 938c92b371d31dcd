/*
 * Picks the best virtual camera on each update, blends towards it when the choice changes, and
 * writes the result to the brain's own object and its Camera. Enabled brains sit in one shared
 * list, which CameraRigSystem walks after the late update; ManualUpdate chooses the clock and
 * passes its delta to UpdateBrain, where the work is done. UpdateBrain keeps two results: the
 * unshaken state, from which an interrupted blend starts, and the output, which has the shake
 * added. BlendBetween and Evaluate supply the blend for a switch and the new camera's share at
 * each point of it.
 */
#include "platform/camerarig/CameraBrain.h"

#include <algorithm>
#include <cmath>

#include "platform/camerarig/CameraPath.h"
#include "platform/camerarig/DollyCart.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

namespace {
// A function-local static, so the list exists at first use whatever the order in which other
// statics are built.
std::vector<CameraBrain*>& Enabled() {
  static std::vector<CameraBrain*> brains;
  return brains;
}
constexpr const char* kAnyCamera = "*";
}  // namespace

// At progress 0.25, EaseInOut gives about 0.16, EaseIn 0.06, EaseOut 0.44 and Linear 0.25.
// Progress outside 0..1 is clamped, so a share never overshoots.
float CameraBlendDefinition::Evaluate(float progress) const {
  const float t = std::clamp(progress, 0.f, 1.f);
  switch (style) {
    case CameraBlendStyle::Cut:
      return 1.f;
    case CameraBlendStyle::EaseInOut:
      return t * t * (3.f - 2.f * t);
    case CameraBlendStyle::EaseIn:
      return t * t;
    case CameraBlendStyle::EaseOut:
      return 1.f - (1.f - t) * (1.f - t);
    case CameraBlendStyle::Linear:
      return t;
  }
  return t;
}

void CameraBlendDefinition::Describe(FieldSet<CameraBlendDefinition>& fields) {
  fields.Field("style", &CameraBlendDefinition::style).Field("duration", &CameraBlendDefinition::duration);
}

void CustomCameraBlend::Describe(FieldSet<CustomCameraBlend>& fields) {
  // Content writes "style" and "duration" flat beside "from" and "to", while they live in the
  // nested blend; hence the custom readers.
  fields.Field("from", &CustomCameraBlend::from)
      .Field("to", &CustomCameraBlend::to)
      .Custom("style", [](CustomCameraBlend& b, const Json& j, ContentReader& r,
                          const std::string& path) { content::Read(j, b.blend.style, r, path); })
      .Custom("duration", [](CustomCameraBlend& b, const Json& j, ContentReader& r, const std::string& path) {
        content::Read(j, b.blend.duration, r, path);
      });
}

void CameraBrain::Describe(FieldSet<CameraBrain>& fields) {
  fields.Field("updateMode", &CameraBrain::_updateMode)
      .Field("ignoreTimeScale", &CameraBrain::_ignoreTimeScale)
      .Field("defaultBlend", &CameraBrain::_defaultBlend)
      .Field("customBlends", &CameraBrain::_customBlends);
}

CameraBlendDefinition CameraBrain::BlendBetween(const std::string& from, const std::string& to) const {
  const CustomCameraBlend* fromAny = nullptr;
  const CustomCameraBlend* anyTo = nullptr;
  // A match on both names returns at once, even when a wildcard entry stands earlier in the list.
  // Wildcard matches are only remembered, the first of each kind, until the whole list has been
  // searched.
  for (const auto& b : _customBlends) {
    if (b.from == from && b.to == to) return b.blend;
    if (!anyTo && b.from == kAnyCamera && b.to == to) anyTo = &b;
    if (!fromAny && b.from == from && b.to == kAnyCamera) fromAny = &b;
  }
  if (anyTo) return anyTo->blend;
  if (fromAny) return fromAny->blend;
  return _defaultBlend;
}

void CameraBrain::ManualUpdate() {
  UpdateBrain(_ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void CameraBrain::UpdateBrain(float deltaTime) {
  // A NaN or negative delta counts as no time, so a blend can neither run backwards nor get stuck
  // on NaN.
  if (!std::isfinite(deltaTime) || deltaTime < 0.f) deltaTime = 0.f;
  VirtualCamera* best = VirtualCamera::Best();
  VirtualCamera* previous = _active.get();
  if (best != previous) {
    // Read before the reset below, because the new blend's starting point depends on whether one
    // was already running.
    const bool wasBlending = _blending;
    _blending = false;
    _blendFrom = nullptr;
    // Without an earlier output there is nothing to blend from, so the first camera after enabling
    // is shown at once. The flag survives a spell with no camera, so a later one blends in from
    // the last placement.
    if (best && _hasOutput) {
      _blend =
          BlendBetween(previous ? previous->gameObject()->name() : std::string(), best->gameObject()->name());
      if (!_blend.isCut()) {
        // From the camera followed until now; from what was shown last when a blend is cut short or the
        // previous camera is gone.
        _blending = true;
        _blendElapsed = 0.f;
        if (previous && !wasBlending) _blendFrom = previous;
        _blendFromState = _blendFrom ? previous->State() : _unshaken;
      }
    }
    _active = best;
  } else if (_blending) {
    // Time is not added on the update that makes the switch, so a blend's first frame is at
    // progress 0 and still shows the old view.
    _blendElapsed += deltaTime;
  }

  VirtualCamera* active = _active.get();
  if (!active) return;  // nothing to follow: stay where we are
  const CameraState to = active->State();
  glm::vec3 shake = active->ShakeOffset();
  // Ends the blend before the division below. A running blend has a duration above 0, since isCut
  // turned the others away.
  if (_blending && _blendElapsed >= _blend.duration) {
    _blending = false;
    _blendFrom = nullptr;
  }
  if (_blending) {
    if (VirtualCamera* from = _blendFrom.get()) {
      // The old camera is sampled again on each update, so its own motion carries on during the
      // blend. If it goes away midway, its last sampled state stays as the start.
      _blendFromState = from->State();
    }
    const float t = _blend.Evaluate(_blendElapsed / _blend.duration);
    _unshaken = CameraState::Lerp(_blendFromState, to, t);
    // Shakes are mixed by the same share: at t = 0.25, a quarter of the new camera's and three
    // quarters of the old one's. A frozen start has no camera, so the new shake then applies in
    // full.
    if (VirtualCamera* from = _blendFrom.get()) shake = shake * t + from->ShakeOffset() * (1.f - t);
  } else {
    _unshaken = to;
  }
  _output = _unshaken;
  _output.position += shake;
  _hasOutput = true;
  transform()->SetPositionAndRotation(_output.position, _output.rotation);
  if (Camera* lens = GetComponent<Camera>()) lens->SetFieldOfView(_output.fieldOfView);
}

// Clearing _hasOutput is what makes the next camera a cut instead of a blend.
void CameraBrain::Forget() {
  _active = nullptr;
  _blendFrom = nullptr;
  _blending = false;
  _blendElapsed = 0.f;
  _hasOutput = false;
}

void CameraBrain::OnEnable() {
  Enabled().push_back(this);
}

void CameraBrain::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  Forget();
}

const std::vector<CameraBrain*>& CameraBrain::enabledBrains() {
  return Enabled();
}

void CameraRigSystem::OnAfterLateUpdate() {
  // Works on a copy held in Refs, as an update may enable or disable brains and so change the
  // shared list during the loop. Each one is checked again just before its turn.
  _brains.assign(Enabled().begin(), Enabled().end());
  for (const auto& ref : _brains) {
    CameraBrain* brain = ref.get();
    if (brain && brain->isActiveAndEnabled() && brain->updateMode() == BrainUpdateMode::Automatic)
      brain->ManualUpdate();
  }
}

void RegisterCameraRigTypes() {
  RegisterEnumNames<CameraBlendStyle>({{"Cut", CameraBlendStyle::Cut},
                                       {"EaseInOut", CameraBlendStyle::EaseInOut},
                                       {"EaseIn", CameraBlendStyle::EaseIn},
                                       {"EaseOut", CameraBlendStyle::EaseOut},
                                       {"Linear", CameraBlendStyle::Linear}});
  RegisterEnumNames<BrainUpdateMode>(
      {{"Automatic", BrainUpdateMode::Automatic}, {"Manual", BrainUpdateMode::Manual}});
  RegisterEnumNames<PathPositionUnits>({{"PathUnits", PathPositionUnits::PathUnits},
                                        {"Distance", PathPositionUnits::Distance},
                                        {"Normalized", PathPositionUnits::Normalized}});
  ComponentRegistry::Register<VirtualCamera>("VirtualCamera");
  ComponentRegistry::Register<CameraBrain>("CameraBrain");
  ComponentRegistry::Register<ImpulseSource>("ImpulseSource");
  ComponentRegistry::Register<ImpulseListener>("ImpulseListener");
  ComponentRegistry::Register<CameraPath>("CameraPath");
  ComponentRegistry::Register<DollyCart>("DollyCart");
}

}  // namespace platform
