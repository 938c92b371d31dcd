#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

enum class LightShadows : std::uint8_t { None, Hard, Soft };

// The scene's directional light: it shines along its transform's +Z. Only the first enabled light is used
// (one light with one shadow map). Content: "color", "intensity", "shadows", "shadowStrength",
// "shadowBias", "shadowNormalBias".
class Light final : public Component {
 public:
  ~Light() override;

  const glm::vec4& color() const { return _color; }
  void SetColor(const glm::vec4& colour) { _color = colour; }
  float intensity() const { return _intensity; }
  void SetIntensity(float intensity) { _intensity = intensity; }
  LightShadows shadows() const { return _shadows; }
  void SetShadows(LightShadows shadows) { _shadows = shadows; }
  // 0: shadows do not darken at all, 1: shadowed surfaces get only the ambient light.
  float shadowStrength() const { return _shadowStrength; }
  void SetShadowStrength(float strength) { _shadowStrength = strength; }
  // Depth offset in shadow-map texels and offset along the surface normal, against self-shadowing.
  float shadowBias() const { return _shadowBias; }
  void SetShadowBias(float bias) { _shadowBias = bias; }
  float shadowNormalBias() const { return _shadowNormalBias; }
  void SetShadowNormalBias(float bias) { _shadowNormalBias = bias; }

  // The light in use: the first one enabled; null when there is none.
  static Light* main();

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(FieldSet<Light>& fields);

 private:
  glm::vec4 _color{1.f, 0.96f, 0.9f, 1.f};
  float _intensity = 1.f;
  LightShadows _shadows = LightShadows::Soft;
  float _shadowStrength = 0.8f;
  float _shadowBias = 1.f;
  float _shadowNormalBias = 1.f;
};

// Scene-wide lighting: the ambient light, from the sky above and the ground below; and the backdrop of
// cameras that clear to the sky: a gradient from the zenith down to the horizon, below it the haze of far
// ground, and fog that fades surfaces into that sky between fogStart and fogEnd metres from the camera.
class RenderSettings {
 public:
  static const glm::vec3& ambientSkyColor() { return s.sky; }
  static const glm::vec3& ambientGroundColor() { return s.ground; }
  static void SetAmbient(const glm::vec3& sky, const glm::vec3& ground) {
    s.sky = sky;
    s.ground = ground;
  }
  static const glm::vec3& skyZenithColor() { return s.zenith; }
  static const glm::vec3& skyHorizonColor() { return s.horizon; }
  static const glm::vec3& skyNadirColor() { return s.nadir; }
  static void SetSky(const glm::vec3& zenith, const glm::vec3& horizon, const glm::vec3& nadir) {
    s.zenith = zenith;
    s.horizon = horizon;
    s.nadir = nadir;
  }
  static float fogStart() { return s.fogStart; }
  static float fogEnd() { return s.fogEnd; }
  // The end is kept beyond the start.
  static void SetFog(float start, float end);
  static void Reset() { s = State{}; }

 private:
  struct State {
    glm::vec3 sky{0.42f, 0.45f, 0.52f};
    glm::vec3 ground{0.25f, 0.23f, 0.22f};
    glm::vec3 zenith{0.16f, 0.29f, 0.52f};
    glm::vec3 horizon{0.74f, 0.78f, 0.84f};
    glm::vec3 nadir{0.62f, 0.65f, 0.71f};
    // The fight, within about 6 m of the camera, stays clear; the levels' 40 m ground has faded out
    // before its edges, 14 m and more from their cameras.
    float fogStart = 7.f;
    float fogEnd = 14.f;
  };
  static State s;
};

}  // namespace platform
