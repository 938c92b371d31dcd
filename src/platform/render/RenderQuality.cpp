/*
 * Holds the quality settings, the one active preset and a device-wide cap on shadow-map size.
 * Setters bring bad values into range, while FromJson reports them as content errors. The cap is
 * shared by all presets and may be resolved late: a stored source is called on the first read and
 * its answer kept.
 */
#include "platform/render/RenderQuality.h"

#include <algorithm>

namespace platform {

namespace {
// Built on first use, so it is ready however early another part asks. It returns a reference so
// that SetActive can replace the pointer.
std::shared_ptr<RenderQuality>& Active() {
  static std::shared_ptr<RenderQuality> active = [] {
    auto q = std::make_shared<RenderQuality>();
    q->SetName("Default");
    return q;
  }();
  return active;
}
}  // namespace

void RenderQuality::SetMainLightShadowmapResolution(std::int32_t pixels) {
  _shadowResolution = std::clamp(pixels, 16, 8192);
}

std::int32_t RenderQuality::deviceShadowmapCap() {
  if (_deviceCapSource) {
    // The source is moved out and cleared before the call, so a read of the cap from inside it
    // returns the current value instead of calling it again.
    const std::function<std::int32_t()> source = std::move(_deviceCapSource);
    _deviceCapSource = nullptr;
    SetDeviceShadowmapCap(source());
  }
  return _deviceCap;
}

void RenderQuality::SetDeviceShadowmapCap(std::int32_t pixels) {
  _deviceCapSource = nullptr;
  _deviceCap = pixels > 0 ? pixels : 0;
}

void RenderQuality::SetDeviceShadowmapCapSource(std::function<std::int32_t()> source) {
  _deviceCapSource = std::move(source);
}

// May call the pending source and so wait for the device. The preset's own value is untouched:
// 2048 under a cap of 1024 gives 1024, and 2048 again once the cap is 0.
std::int32_t RenderQuality::effectiveShadowmapResolution() const {
  const std::int32_t cap = deviceShadowmapCap();
  return cap > 0 ? std::min(_shadowResolution, cap) : _shadowResolution;
}

void RenderQuality::SetMsaaSampleCount(std::int32_t samples) {
  _msaa = samples == 2 || samples == 4 || samples == 8 ? samples : 1;
}

void RenderQuality::SetRenderScale(float scale) {
  // Zero, negative and NaN scales become 1, not the nearest valid value; 3 becomes 2.
  _renderScale = scale > 0.f ? std::min(scale, 2.f) : 1.f;
}

void RenderQuality::SetShadowDistance(float metres) {
  _shadowDistance = std::max(metres, 0.1f);
}

const std::shared_ptr<RenderQuality>& RenderQuality::active() {
  return Active();
}

void RenderQuality::SetActive(std::shared_ptr<RenderQuality> quality) {
  // A null preset is ignored, so active() always has one to return.
  if (quality) Active() = std::move(quality);
}

std::shared_ptr<RenderQuality> RenderQuality::FromJson(const Json& json, const std::string& file) {
  ContentReader reader(file, nullptr);
  if (!json.is_object()) reader.Fail("", "a render quality must be a JSON object");
  // Fields missing from the JSON keep the defaults of a new preset.
  auto q = std::make_shared<RenderQuality>();
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string path = "/" + it.key();
    if (it.key() == "$type") continue;
    if (it.key() == "mainLightShadowmapResolution") {
      std::int32_t v = 0;
      content::Read(it.value(), v, reader, path);
      if (v < 16 || v > 8192) reader.Fail(path, "must be between 16 and 8192");
      q->_shadowResolution = v;
    } else if (it.key() == "msaaSampleCount") {
      std::int32_t v = 0;
      content::Read(it.value(), v, reader, path);
      if (v != 1 && v != 2 && v != 4 && v != 8) reader.Fail(path, "must be 1, 2, 4 or 8");
      q->_msaa = v;
    } else if (it.key() == "renderScale") {
      float v = 0.f;
      content::Read(it.value(), v, reader, path);
      // Written as a negated test so that NaN fails as well.
      if (!(v > 0.f && v <= 2.f)) reader.Fail(path, "must be in (0, 2]");
      q->_renderScale = v;
    } else if (it.key() == "shadowDistance") {
      float v = 0.f;
      content::Read(it.value(), v, reader, path);
      if (!(v > 0.f)) reader.Fail(path, "must be positive");
      q->_shadowDistance = v;
    } else {
      reader.Fail(path, "unknown field");
    }
  }
  return q;
}

}  // namespace platform
