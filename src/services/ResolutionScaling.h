#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/ContentReader.h"

namespace platform {
class RenderQuality;
}

namespace Vorlan::HyperCasual {

// What the resolution rule needs of a render-quality asset of the render pipeline.
class QualityAsset {
 public:
  virtual ~QualityAsset() = default;
  virtual std::int32_t mainLightShadowmapResolution() const = 0;
  virtual void SetMsaaSampleCount(std::int32_t samples) = 0;
  virtual void SetRenderScale(float scale) = 0;
  // Makes this the active render-pipeline asset of the quality settings.
  virtual void MakeActive() = 0;

  // Binds a resource path of content to a quality asset. By default the path names one of the renderer's
  // quality presets; inline records ({"shadowMapResolution": 2048}) serve programs and tests without one.
  using Resolver = std::function<std::shared_ptr<QualityAsset>(const std::string& resourcePath)>;
  static void SetResolver(Resolver resolver);
  static std::shared_ptr<QualityAsset> Resolve(const std::string& resourcePath);
};

// One of the renderer's quality presets.
class EngineQuality final : public QualityAsset {
 public:
  explicit EngineQuality(std::shared_ptr<platform::RenderQuality> quality) : _quality(std::move(quality)) {}
  std::int32_t mainLightShadowmapResolution() const override;
  void SetMsaaSampleCount(std::int32_t samples) override;
  void SetRenderScale(float scale) override;
  void MakeActive() override;
  const std::shared_ptr<platform::RenderQuality>& quality() const { return _quality; }

 private:
  std::shared_ptr<platform::RenderQuality> _quality;
};

// A quality asset that only keeps its values, for a program without a renderer and for tests.
class QualityRecord final : public QualityAsset {
 public:
  explicit QualityRecord(std::int32_t shadowResolution) : shadowResolution(shadowResolution) {}
  std::int32_t mainLightShadowmapResolution() const override { return shadowResolution; }
  void SetMsaaSampleCount(std::int32_t samples) override { msaa = samples; }
  void SetRenderScale(float scale) override { renderScale = scale; }
  void MakeActive() override;

  std::int32_t shadowResolution;
  std::int32_t msaa = 1;
  float renderScale = 1.f;
  static QualityRecord* active;
};

// The screen as the resolution rule sees it: the device's physical size and density, and the resolution it
// renders at.
class ScreenAccess {
 public:
  virtual ~ScreenAccess() = default;
  virtual std::int32_t deviceWidth() const = 0;
  virtual std::int32_t deviceHeight() const = 0;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  virtual float dpi() const = 0;
  virtual void SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) = 0;

  // The engine's screen unless another was set.
  static ScreenAccess& Current();
  static void Set(std::unique_ptr<ScreenAccess> screen);
};

// A phone screen emulated in memory: its size follows SetResolution, its density stays.
class EmulatedScreen final : public ScreenAccess {
 public:
  EmulatedScreen(std::int32_t width, std::int32_t height, float dpi)
      : _deviceWidth(width), _deviceHeight(height), _width(width), _height(height), _dpi(dpi) {}
  std::int32_t deviceWidth() const override { return _deviceWidth; }
  std::int32_t deviceHeight() const override { return _deviceHeight; }
  std::int32_t width() const override { return _width; }
  std::int32_t height() const override { return _height; }
  float dpi() const override { return _dpi; }
  void SetResolution(std::int32_t width, std::int32_t height, bool /*fullScreen*/) override {
    _width = width;
    _height = height;
  }

 private:
  std::int32_t _deviceWidth, _deviceHeight, _width, _height;
  float _dpi;
};

// The engine's screen (the emulated phone of --screen).
class EngineScreen final : public ScreenAccess {
 public:
  std::int32_t deviceWidth() const override;
  std::int32_t deviceHeight() const override;
  std::int32_t width() const override;
  std::int32_t height() const override;
  float dpi() const override;
  void SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) override;
};

struct ResolutionSettings {
  std::vector<std::shared_ptr<QualityAsset>> urpAssets;
  float defaultUrpDpi = 250.f;
  std::int32_t minVmin = 480;

  static void Describe(platform::FieldSet<ResolutionSettings>& fields);
};

// The arithmetic of the resolution rule, apart from the engine.
struct ResolutionChoice {
  float scale = 1.f;             // before the limit to 1
  float renderScale = 1.f;       // at most 1
  float longSide = 0.f;          // L: the longer scaled side
  std::int32_t assetIndex = 0;   // the asset chosen
  std::int32_t foundIndex = -1;  // its index when one exceeds L, else -1
  std::int32_t width = 0;        // render resolution, rounded up
  std::int32_t height = 0;
};

class ResolutionScaling {
 public:
  // Throws std::runtime_error("解像度がありえない: " + L) when there is no shadow resolution to choose from.
  // The renderer's device cap (RenderQuality::deviceShadowmapCap) limits the resolutions compared.
  static ResolutionChoice Choose(std::int32_t physicalWidth, std::int32_t physicalHeight, float physicalDpi,
                                 float dpi, std::int32_t minVmin,
                                 const std::vector<std::int32_t>& shadowResolutions);
  // Each resolution taken as at most `shadowCap` (0: no cap); of assets that the cap makes equal, the one
  // of the smaller resolution is chosen, so no more is asked of the device than it draws.
  static ResolutionChoice Choose(std::int32_t physicalWidth, std::int32_t physicalHeight, float physicalDpi,
                                 float dpi, std::int32_t minVmin,
                                 const std::vector<std::int32_t>& shadowResolutions, std::int32_t shadowCap);

  struct Step {
    float dpi;
    std::int32_t msaa;
  };
  // One step of the frame-rate rule from the stored values.
  static Step NextStep(double fps, float urpDpi, std::int32_t msaa, float screenDpi);
};

}  // namespace Vorlan::HyperCasual
