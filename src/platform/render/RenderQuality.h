#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/resources/Asset.h"
#include "platform/resources/ContentReader.h"

namespace platform {

// A render-quality preset: the main light's shadow-map resolution, the MSAA sample count of the frame's
// target and the render scale (the 3D scene renders at Screen size times this, then is scaled to the
// Screen size). The active preset is what the renderer uses. Loaded from JSON:
//
//   { "$type": "RenderQuality", "mainLightShadowmapResolution": 2048, "msaaSampleCount": 1,
//     "renderScale": 1, "shadowDistance": 25 }
class RenderQuality final : public Asset {
 public:
  std::int32_t mainLightShadowmapResolution() const { return _shadowResolution; }
  void SetMainLightShadowmapResolution(std::int32_t pixels);
  // 1, 2, 4 or 8; other values are taken as 1.
  std::int32_t msaaSampleCount() const { return _msaa; }
  void SetMsaaSampleCount(std::int32_t samples);
  // In (0, 2]; other values are clamped there.
  float renderScale() const { return _renderScale; }
  void SetRenderScale(float scale);
  // How far from the camera shadows are drawn, in metres.
  float shadowDistance() const { return _shadowDistance; }
  void SetShadowDistance(float metres);

  // The largest shadow map the device draws at a bearable cost, 0 when there is no limit: every preset's
  // resolution is taken as at most this. The renderer sets it from the device it finds.
  static std::int32_t deviceShadowmapCap();
  static void SetDeviceShadowmapCap(std::int32_t pixels);
  // For a device that is still being opened: the first read of the cap calls `source` (which may wait for
  // the device) and keeps its answer. An empty source, or SetDeviceShadowmapCap, drops a pending one.
  static void SetDeviceShadowmapCapSource(std::function<std::int32_t()> source);
  // mainLightShadowmapResolution() within the device's cap.
  std::int32_t effectiveShadowmapResolution() const;

  // The active preset; a built-in one (2048, MSAA 1, scale 1) until one is made active.
  static const std::shared_ptr<RenderQuality>& active();
  static void SetActive(std::shared_ptr<RenderQuality> quality);

  static std::shared_ptr<RenderQuality> FromJson(const Json& json, const std::string& file);

 private:
  std::int32_t _shadowResolution = 2048;
  std::int32_t _msaa = 1;
  float _renderScale = 1.f;
  float _shadowDistance = 25.f;
  static inline std::int32_t _deviceCap = 0;
  static inline std::function<std::int32_t()> _deviceCapSource;
};

}  // namespace platform
