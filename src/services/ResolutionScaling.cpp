/*
 * Works out the render resolution and quality asset that suit a device's size and density, and
 * steps density and multisampling by frame rate. The arithmetic in Choose and NextStep returns
 * plain values and applies nothing. Quality assets and the screen are reached through interfaces
 * whose source can be replaced: a resolver for assets, a ScreenAccess object for the screen, both
 * held in function-local statics. Unless replaced, they forward to the platform's renderer and
 * screen.
 */
#include "services/ResolutionScaling.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/render/RenderQuality.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "services/NumberText.h"

namespace Vorlan::HyperCasual {

namespace {
// Built on first use, so a resolver can be set even during static initialisation of another source
// file. An empty one means the renderer's presets.
QualityAsset::Resolver& TheResolver() {
  static QualityAsset::Resolver resolver;
  return resolver;
}
std::unique_ptr<ScreenAccess>& TheScreen() {
  static std::unique_ptr<ScreenAccess> screen;
  return screen;
}
}  // namespace

// Owns nothing: a reader relies on the record being held elsewhere, for example in urpAssets.
QualityRecord* QualityRecord::active = nullptr;

void QualityRecord::MakeActive() {
  active = this;
}

void QualityAsset::SetResolver(Resolver resolver) {
  TheResolver() = std::move(resolver);
}

std::shared_ptr<QualityAsset> QualityAsset::Resolve(const std::string& resourcePath) {
  // A resolver that is set takes over completely; when it returns null, the presets are not tried.
  if (TheResolver()) return TheResolver()(resourcePath);
  auto quality = platform::Resources::Load<platform::RenderQuality>(resourcePath);
  return quality ? std::make_shared<EngineQuality>(std::move(quality)) : nullptr;
}

std::int32_t EngineQuality::mainLightShadowmapResolution() const {
  return _quality->mainLightShadowmapResolution();
}
void EngineQuality::SetMsaaSampleCount(std::int32_t samples) {
  _quality->SetMsaaSampleCount(samples);
}
void EngineQuality::SetRenderScale(float scale) {
  _quality->SetRenderScale(scale);
}
void EngineQuality::MakeActive() {
  platform::RenderQuality::SetActive(_quality);
}

// The reference lasts until the next Set, which destroys the screen it replaces. After
// Set(nullptr) the next call creates an EngineScreen again.
ScreenAccess& ScreenAccess::Current() {
  auto& screen = TheScreen();
  if (!screen) screen = std::make_unique<EngineScreen>();
  return *screen;
}

void ScreenAccess::Set(std::unique_ptr<ScreenAccess> screen) {
  TheScreen() = std::move(screen);
}

std::int32_t EngineScreen::deviceWidth() const {
  return platform::Screen::deviceWidth();
}
std::int32_t EngineScreen::deviceHeight() const {
  return platform::Screen::deviceHeight();
}
std::int32_t EngineScreen::width() const {
  return platform::Screen::width();
}
std::int32_t EngineScreen::height() const {
  return platform::Screen::height();
}
float EngineScreen::dpi() const {
  return platform::Screen::dpi();
}
void EngineScreen::SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) {
  platform::Screen::SetResolution(width, height, fullScreen);
}

void ResolutionSettings::Describe(platform::FieldSet<ResolutionSettings>& fields) {
  fields.Field("defaultUrpDpi", &ResolutionSettings::defaultUrpDpi)
      .Field("minVmin", &ResolutionSettings::minVmin)
      .Custom("urpAssets", [](ResolutionSettings& s, const platform::Json& j, platform::ContentReader& r,
                              const std::string& path) {
        if (!j.is_array()) r.Fail(path, "expected an array");
        // Content replaces the list instead of adding to it, and keeps its own order.
        s.urpAssets.clear();
        for (std::size_t i = 0; i < j.size(); ++i) {
          const std::string at = path + "/" + std::to_string(i);
          const platform::Json& item = j[i];
          if (item.is_string()) {
            auto asset = QualityAsset::Resolve(item.get<std::string>());
            if (!asset) r.Fail(at, "no render-quality asset at \"" + item.get<std::string>() + "\"");
            s.urpAssets.push_back(std::move(asset));
          } else if (item.is_object() && item.contains("shadowMapResolution") &&
                     item["shadowMapResolution"].is_number_integer()) {
            std::int32_t resolution = 0;
            platform::content::Read(item["shadowMapResolution"], resolution, r, at + "/shadowMapResolution");
            s.urpAssets.push_back(std::make_shared<QualityRecord>(resolution));
          } else {
            r.Fail(at, "expected a resource path or {\"shadowMapResolution\": N}");
          }
        }
      });
}

ResolutionChoice ResolutionScaling::Choose(std::int32_t physicalWidth, std::int32_t physicalHeight,
                                           float physicalDpi, float dpi, std::int32_t minVmin,
                                           const std::vector<std::int32_t>& shadowResolutions) {
  // The cap is the one input taken from the renderer; the overload with shadowCap depends on its
  // arguments alone.
  return Choose(physicalWidth, physicalHeight, physicalDpi, dpi, minVmin, shadowResolutions,
                platform::RenderQuality::deviceShadowmapCap());
}

ResolutionChoice ResolutionScaling::Choose(std::int32_t physicalWidth, std::int32_t physicalHeight,
                                           float physicalDpi, float dpi, std::int32_t minVmin,
                                           const std::vector<std::int32_t>& shadowResolutions,
                                           std::int32_t shadowCap) {
  ResolutionChoice c;
  const float w = static_cast<float>(physicalWidth);
  const float h = static_cast<float>(physicalHeight);
  const float diagonal = std::sqrt(w * w + h * h);
  // The diagonal cancels out, so apart from rounding this is dpi / physicalDpi: 250 on a 400 dpi
  // screen gives about 0.625. A physicalDpi of 0 gives an infinite scale, which ends as a render
  // scale of 1 and the largest asset, since nothing exceeds an infinite long side.
  float scale = (diagonal / physicalDpi * dpi) / diagonal;
  float sw = scale * w;
  float sh = scale * h;
  const float vmin = static_cast<float>(minVmin);
  // Portrait: the short side is raised to minVmin and the long side follows in proportion. A 720 x
  // 1280 screen at scale 0.5 would be 360 wide; with minVmin 480 the scale becomes 480 / 720,
  // about 0.667, and the height about 853.
  if (sw < sh && sw < vmin) {
    scale = vmin / w;
    sw = vmin;
    sh = scale * h;
  }
  // The same for landscape and square screens.
  if (!(sh > sw) && sh < vmin) {
    scale = vmin / h;
    sh = vmin;
    sw = scale * w;
  }
  c.scale = scale;
  // The minimum can push the scale above 1. A 320 x 480 screen with minVmin 480 gets scale 1.5 and
  // a long side of 720, yet it renders at 320 x 480, because only renderScale is limited.
  c.renderScale = std::fmin(scale, 1.f);
  c.longSide = std::fmax(sw, sh);

  // The fallback search below starts from index 0 and so needs at least one entry.
  if (shadowResolutions.empty()) {
    throw std::runtime_error("解像度がありえない: " + NumberText::Shortest(c.longSide));
  }
  auto capped = [&](std::size_t i) {
    return shadowCap > 0 ? std::min(shadowResolutions[i], shadowCap) : shadowResolutions[i];
  };
  // Of two assets the cap makes equal, the smaller asks less of the device.
  auto smallerOfEqual = [&](std::size_t i, std::size_t j) {
    return capped(i) == capped(j) && shadowResolutions[i] < shadowResolutions[j];
  };
  // Looks for the smallest capped resolution strictly above the long side. With a long side of
  // 1500 and {1024, 2048, 4096} uncapped, index 1 is found. For identical entries the first one
  // stays.
  std::int32_t found = -1;
  for (std::size_t i = 0; i < shadowResolutions.size(); ++i) {
    if (static_cast<float>(capped(i)) <= c.longSide) continue;
    // While found is -1 this cast is a huge number; the test of found < 0 comes first and keeps it
    // from being used as an index.
    const auto f = static_cast<std::size_t>(found);
    if (found < 0 || capped(i) < capped(f) || smallerOfEqual(i, f)) found = static_cast<std::int32_t>(i);
  }
  c.foundIndex = found;
  if (found >= 0) {
    c.assetIndex = found;
  } else {
    // Nothing exceeds the long side, so the largest capped resolution is taken. With a cap of
    // 1024, {1024, 2048, 4096} all count as 1024, and index 0 wins as the smallest of equals.
    std::size_t largest = 0;
    for (std::size_t i = 1; i < shadowResolutions.size(); ++i) {
      if (capped(i) > capped(largest) || smallerOfEqual(i, largest)) largest = i;
    }
    c.assetIndex = static_cast<std::int32_t>(largest);
  }
  c.width = static_cast<std::int32_t>(std::ceil(w * c.renderScale));
  c.height = static_cast<std::int32_t>(std::ceil(h * c.renderScale));
  return c;
}

// Changes at most one of the two values per call. Going up, density rises to the screen's before
// multisampling doubles; going down, multisampling is halved to 1 before density falls. Between 24
// and 55 fps with msaa 1 nothing changes, which keeps the values from swinging back and forth.
ResolutionScaling::Step ResolutionScaling::NextStep(double fps, float urpDpi, std::int32_t msaa,
                                                    float screenDpi) {
  Step step{urpDpi, msaa};
  if (fps > 55.0) {
    if (urpDpi >= screenDpi) {
      if (msaa == 1 || msaa == 2) step.msaa = msaa * 2;
    } else {
      // At 60 fps a density of 250 on a 400 dpi screen becomes about 275. The last raise may pass
      // the screen's density, as 390 becomes 429, and later calls then turn to multisampling.
      step.dpi = urpDpi * 1.1f;
    }
  } else {
    if (msaa == 4 || msaa == 2) {
      step.msaa = msaa / 2;
    } else if (fps < 24.0) {
      step.dpi = urpDpi * 0.9f;
    }
  }
  return step;
}

}  // namespace Vorlan::HyperCasual
