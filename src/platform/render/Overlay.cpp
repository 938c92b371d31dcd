/*
 * Builds the list of 2D quads for a frame by running the registered passes in order. Collect
 * resets the batch and hands it to each pass, whose quads are appended and grouped into draws by
 * texture and clip. The pass list is shared by the whole process, and ids identify its entries
 * because positions shift as passes come and go.
 */
#include "platform/render/Overlay.h"

#include <algorithm>
#include <memory>

#include "platform/core/Log.h"

namespace platform {

void OverlayBatch::Begin(std::int32_t width, std::int32_t height) {
  _width = width;
  _height = height;
  _vertices.clear();
  _draws.clear();
  // Also drops clips left from the previous filling, so each one starts unclipped.
  _clips.clear();
}

void OverlayBatch::StartDraw(const Texture* texture) {
  const bool clipped = !_clips.empty();
  const Rect clip =
      clipped ? _clips.back() : Rect(0.f, 0.f, static_cast<float>(_width), static_cast<float>(_height));
  if (!_draws.empty()) {
    Draw& last = _draws.back();
    // Only the latest draw may grow, since joining an earlier one would change what lies on top:
    // textures A, B, A make three draws.
    if (last.texture == texture && last.clipped == clipped && last.clip == clip) {
      ++last.quadCount;
      return;
    }
  }
  Draw d;
  d.texture = texture;
  d.clip = clip;
  d.clipped = clipped;
  // Counts quads already stored, so this must run before the new quad's vertices are pushed: 8
  // vertices give firstQuad 2.
  d.firstQuad = static_cast<std::uint32_t>(quadCount());
  d.quadCount = 1;
  _draws.push_back(d);
}

void OverlayBatch::DrawQuad(const Texture* texture, const Rect& r, const Rect& uv, const glm::vec4& colour) {
  DrawQuad(texture,
           {glm::vec2(r.xMin(), r.yMin()), glm::vec2(r.xMin(), r.yMax()), glm::vec2(r.xMax(), r.yMax()),
            glm::vec2(r.xMax(), r.yMin())},
           {glm::vec2(uv.xMin(), uv.yMin()), glm::vec2(uv.xMin(), uv.yMax()), glm::vec2(uv.xMax(), uv.yMax()),
            glm::vec2(uv.xMax(), uv.yMin())},
           colour);
}

void OverlayBatch::DrawQuad(const Texture* texture, const std::array<glm::vec2, 4>& corners,
                            const std::array<glm::vec2, 4>& uvs, const glm::vec4& colour) {
  // A fully transparent quad is dropped before StartDraw, so it does not split a run either.
  if (colour.a <= 0.f) return;
  StartDraw(texture);
  for (int i = 0; i < 4; ++i) _vertices.push_back({corners[i], uvs[i], colour});
}

void OverlayBatch::PushClipRect(const Rect& rect) {
  Rect r = rect;
  if (!_clips.empty()) {
    const Rect& outer = _clips.back();
    const float x0 = std::max(r.xMin(), outer.xMin());
    const float y0 = std::max(r.yMin(), outer.yMin());
    const float x1 = std::min(r.xMax(), outer.xMax());
    const float y1 = std::min(r.yMax(), outer.yMax());
    // An outer span of 0..100 and an inner one of 80..150 leave 80..100; rectangles that do not
    // meet give a zero size instead of a negative one.
    r = Rect(x0, y0, std::max(x1 - x0, 0.f), std::max(y1 - y0, 0.f));
  }
  _clips.push_back(r);
}

void OverlayBatch::PopClipRect() {
  if (_clips.empty()) {
    Log::Error("OverlayBatch.PopClipRect without a matching push");
    return;
  }
  _clips.pop_back();
}

namespace {
struct PassEntry {
  int id;
  int order;
  std::shared_ptr<Overlay::Pass> pass;  // shared: a running pass may grow the list under it
};
std::vector<PassEntry>& Passes() {
  static std::vector<PassEntry> passes;
  return passes;
}
int g_nextPassId = 1;
}  // namespace

int Overlay::AddPass(Pass pass, int order) {
  auto& passes = Passes();
  const int id = g_nextPassId++;
  // Keep the list sorted; equal orders stay in the order they came.
  auto at = std::upper_bound(passes.begin(), passes.end(), order,
                             [](int o, const PassEntry& e) { return o < e.order; });
  // With orders 0, 0, 5 in the list, a new 0 goes in at index 2.
  passes.insert(at, PassEntry{id, order, std::make_shared<Pass>(std::move(pass))});
  return id;
}

void Overlay::RemovePass(int id) {
  auto& passes = Passes();
  std::erase_if(passes, [id](const PassEntry& e) { return e.id == id; });
}

std::size_t Overlay::passCount() {
  return Passes().size();
}

void Overlay::Collect(OverlayBatch& batch, std::int32_t width, std::int32_t height) {
  batch.Begin(width, height);
  // A pass may add or remove passes while it runs: walk a snapshot of the ids, find each one again.
  static std::vector<int> ids;
  ids.clear();
  for (const auto& entry : Passes()) ids.push_back(entry.id);
  for (int id : ids) {
    auto& passes = Passes();
    auto it = std::find_if(passes.begin(), passes.end(), [id](const PassEntry& e) { return e.id == id; });
    // Removed by an earlier pass in this run. A pass added meanwhile is not in the snapshot and
    // first runs at the next Collect.
    if (it == passes.end()) continue;
    // This copy keeps the function alive even if the pass removes itself while running.
    const std::shared_ptr<Pass> pass = it->pass;
    try {
      (*pass)(batch);
    } catch (const std::exception& e) {
      Log::Exception(e, "overlay pass");
    }
  }
}

}  // namespace platform
