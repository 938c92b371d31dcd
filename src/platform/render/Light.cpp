/*
 * Keeps each light in the shared list of enabled lights from enable to disable or destruction,
 * reads the current light off the front of that list, and stores the scene-wide lighting values.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/core/EnabledComponents.h"

namespace platform {

RenderSettings::State RenderSettings::s;

void RenderSettings::SetFog(float start, float end) {
  // Both values are clamped: SetFog(10, 5) stores 10 and 10.01, and a negative start becomes 0.
  s.fogStart = std::max(start, 0.f);
  s.fogEnd = std::max(end, s.fogStart + 0.01f);
}

using Enabled = EnabledComponents<Light>;

Light::~Light() {
  Enabled::Remove(this);
}

Light* Light::main() {
  return Enabled::items().empty() ? nullptr : Enabled::items().front();
}

void Light::OnEnable() {
  Enabled::Add(this);
}

void Light::OnDisable() {
  Enabled::Remove(this);
}

void Light::Describe(FieldSet<Light>& fields) {
  fields.Field("color", &Light::_color)
      .Field("intensity", &Light::_intensity)
      .Field("shadows", &Light::_shadows)
      .Field("shadowStrength", &Light::_shadowStrength)
      .Field("shadowBias", &Light::_shadowBias)
      .Field("shadowNormalBias", &Light::_shadowNormalBias);
}

}  // namespace platform
