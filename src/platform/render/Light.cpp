#include "platform/render/Light.h"

#include <algorithm>
#include <vector>

namespace platform {

RenderSettings::State RenderSettings::s;

namespace {
std::vector<Light*>& Enabled() {
  static std::vector<Light*> lights;
  return lights;
}
}  // namespace

Light::~Light() {
  std::erase(Enabled(), this);
}

Light* Light::main() {
  return Enabled().empty() ? nullptr : Enabled().front();
}

void Light::OnEnable() {
  auto& all = Enabled();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Light::OnDisable() {
  std::erase(Enabled(), this);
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
