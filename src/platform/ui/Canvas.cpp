/*
 * Keeps a list of the enabled canvases, fits each root canvas to the screen, lays out the objects
 * below it and gathers their graphics into one ordered list. RebuildAll does this through Rebuild;
 * BuildDrawList then walks the lists to draw and Raycast walks them to report hits, so both share
 * one order. A canvas below another active canvas holds no graphics, as the outer one covers its
 * objects. The lists hold plain pointers, so they have to be renewed or pruned as objects go.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/Overlay.h"
#include "platform/render/Screen.h"
#include "platform/ui/Graphic.h"

namespace platform {

namespace {
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> list;
  return list;
}

void CollectGraphics(const GameObject& go, std::vector<Graphic*>& out) {
  for (const auto& c : go.components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<Graphic*>(c.get())) out.push_back(g);
  }
}
}  // namespace

// The "scaleFactor" field is _constantScaleFactor, an input; the _scaleFactor that Rebuild
// computes is a result and is not a field.
void Canvas::Describe(FieldSet<Canvas>& fields) {
  fields.Field("sortingOrder", &Canvas::_sortingOrder)
      .Field("referenceResolution", &Canvas::_referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::_matchWidthOrHeight)
      .Field("scaleWithScreenSize", &Canvas::_scaleWithScreenSize)
      .Field("scaleFactor", &Canvas::_constantScaleFactor)
      .Field("raycastEnabled", &Canvas::_raycastEnabled);
}

const std::vector<Canvas*>& Canvas::all() {
  return Canvases();
}

void Canvas::OnEnable() {
  BaseRaycaster::OnEnable();
  auto& list = Canvases();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  // Laid out at once, so that the objects below have their places before any other hook runs.
  Rebuild();
}

void Canvas::OnDisable() {
  BaseRaycaster::OnDisable();
  std::erase(Canvases(), this);
  _graphics.clear();
  // _lastRecord survives, so this flag has to drop: after re-enabling, an unchanged hierarchy
  // gives an equal record, and Rebuild would otherwise return early with the list still empty.
  _graphicsValid = false;
}

bool Canvas::isRootCanvas() const {
  // Starts at the parent, so the canvas does not count itself; a disabled or inactive canvas above
  // does not count either, and this one then acts as a root.
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
  }
  return true;
}

glm::vec2 Canvas::ScreenSize() {
  return glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Rect Canvas::rect() const {
  const float scale = _scaleFactor > 0.f ? _scaleFactor : 1.f;
  // _size is zero until the first Rebuild; until then the size is worked out from the screen.
  const glm::vec2 size = _size == glm::vec2(0.f) ? ScreenSize() / scale : _size;
  return Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y);
}

void Canvas::Rebuild() {
  if (!isRootCanvas()) {
    _graphics.clear();
    _graphicsValid = false;
    return;
  }
  const glm::vec2 screen = ScreenSize();
  if (_scaleWithScreenSize && _referenceResolution.x > 0.f && _referenceResolution.y > 0.f) {
    // Blend in log space, so that matching halfway between width and height treats shrinking and growing
    // alike.
    const float w = std::log2(screen.x / _referenceResolution.x);
    const float h = std::log2(screen.y / _referenceResolution.y);
    const float m = std::clamp(_matchWidthOrHeight, 0.f, 1.f);
    // With a 1080 x 1920 reference, a 2160 x 960 screen and a match of 0.5, w is 1 and h is -1, so
    // the factor is 2^0 = 1; averaging the plain ratios 2 and 0.5 would give 1.25.
    _scaleFactor = std::exp2(w + (h - w) * m);
  } else {
    _scaleFactor = _constantScaleFactor > 0.f ? _constantScaleFactor : 1.f;
  }
  _size = screen / _scaleFactor;

  // Written only when different: every write makes the whole tree below recompute its matrices.
  Transform& t = *transform();
  const glm::vec3 position(screen * 0.5f, 0.f);
  if (t.position() != position) t.SetPosition(position);
  const glm::quat identity(1.f, 0.f, 0.f, 0.f);
  if (t.rotation() != identity) t.SetRotation(identity);
  glm::vec3 parentScale(1.f);
  // Divides the parents' scale out so that the world scale equals _scaleFactor: 1.5 under a parent
  // scaled by 2 needs a local 0.75. A zero parent scale cannot be cancelled, so that axis takes
  // the factor undivided.
  if (Transform* parent = t.parent()) parentScale = parent->lossyScale();
  const glm::vec3 scale(_scaleFactor);
  const glm::vec3 local(parentScale.x != 0.f ? scale.x / parentScale.x : scale.x,
                        parentScale.y != 0.f ? scale.y / parentScale.y : scale.y,
                        parentScale.z != 0.f ? scale.z / parentScale.z : scale.z);
  if (t.localScale() != local) t.SetLocalScale(local);
  if (auto* rt = gameObject()->GetComponent<RectTransform>()) rt->PlaceAsCanvas(_size);

  // Layout on every rebuild (it moves only what changed); the graphics only when the record differs.
  _record.clear();
  Record(*gameObject());
  Walk(t, rect());
  if (_graphicsValid && _record == _lastRecord) return;
  _record.swap(_lastRecord);
  _graphics.clear();
  // The canvas object's own graphics go in first, so they draw beneath those of the objects below
  // it.
  if (gameObject()->activeInHierarchy()) CollectGraphics(*gameObject(), _graphics);
  CollectBelow(t);
  for (Graphic* g : _graphics) g->_canvas = this;
  _graphicsValid = true;
}

void Canvas::Record(const GameObject& go) {
  const bool active = go.activeInHierarchy();
  // The low bit holds the flag: id 21 gives 43 when active and 42 when not. An inactive object
  // stops here, since its components are not collected, so toggling one of them causes no new
  // collection.
  _record.push_back(go.instanceId() << 1 | (active ? 1u : 0u));
  if (!active) return;
  for (const auto& c : go.components()) _record.push_back(c->instanceId() << 1 | (c->enabled() ? 1u : 0u));
  _record.push_back(0);  // ends the object's components
}

void Canvas::Walk(Transform& parent, const Rect& parentRect) {
  for (Transform* child : parent.children()) {
    GameObject& go = *child->gameObject();
    Rect childRect;
    if (auto* rt = go.GetComponent<RectTransform>()) {
      // The parent's rect is settled before its children are placed against it. A child without a
      // RectTransform passes a default Rect down.
      rt->ApplyLayout(parentRect);
      childRect = rt->rect();
    }
    Record(go);
    Walk(*child, childRect);
  }
}

void Canvas::CollectBelow(const Transform& parent) {
  for (Transform* child : parent.children()) {
    if (child->gameObject()->activeInHierarchy()) CollectGraphics(*child->gameObject(), _graphics);
    CollectBelow(*child);
  }
}

void Canvas::Forget(const Graphic* graphic) {
  std::erase(_graphics, graphic);
}

void Canvas::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  if (!_raycastEnabled || !isRootCanvas()) return;
  for (std::size_t i = 0; i < _graphics.size(); ++i) {
    Graphic* g = _graphics[i];
    if (!g->raycastTarget() || !g->isActiveAndEnabled() || !g->Raycast(eventData.position)) continue;
    RaycastResult hit;
    hit.gameObject = g->gameObject();
    hit.module = this;
    hit.distance = 0.f;
    hit.index = static_cast<float>(resultAppendList.size());
    // The place in drawing order, so among overlapping graphics of this canvas the one drawn last
    // has the greatest depth and sorts first.
    hit.depth = static_cast<std::int32_t>(i);
    hit.sortingOrder = _sortingOrder;
    hit.worldPosition = glm::vec3(eventData.position, 0.f);
    hit.worldNormal = glm::vec3(0.f, 0.f, -1.f);
    hit.screenPosition = eventData.position;
    resultAppendList.push_back(std::move(hit));
  }
}

void Canvas::RebuildAll() {
  // By index: a rebuild runs no hooks, but stay safe against a canvas list that changes.
  auto& list = Canvases();
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->Rebuild();
}

void Canvas::BuildDrawList(OverlayBatch& batch) {
  static std::vector<Canvas*> order;
  order.clear();
  for (Canvas* c : Canvases()) {
    if (c->isRootCanvas()) order.push_back(c);
  }
  // Insertion sort: stable, so canvases at one order draw in the order they were enabled, and free of the
  // temporary buffer a library stable sort would allocate every frame.
  for (std::size_t i = 1; i < order.size(); ++i) {
    Canvas* c = order[i];
    std::size_t j = i;
    for (; j > 0 && order[j - 1]->_sortingOrder > c->_sortingOrder; --j) order[j] = order[j - 1];
    order[j] = c;
  }
  for (Canvas* c : order) {
    for (Graphic* g : c->_graphics) {
      // The list dates from the last rebuild, so a graphic switched off since then is skipped
      // here.
      if (g->isActiveAndEnabled()) g->Populate(batch);
    }
  }
}

}  // namespace platform
