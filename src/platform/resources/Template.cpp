/*
 * Builds a tree of game objects from a template's JSON. Instantiate suspends activation, lets a
 * Builder create objects, components and children recursively, then resolves the object references
 * and resumes activation. An object with a "template" key is built from that other template by a
 * new Builder with its own reader, and the outer JSON is then applied on top. Errors are thrown as
 * exceptions up to Instantiate, which removes what the reader knows as root and rethrows.
 */
#include "platform/resources/Template.h"

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Scene.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

namespace {

// Nested templates deeper than this are taken to be a cycle.
constexpr int kMaxNesting = 16;
// Children are built (and later walked) recursively; a limit far above any real hierarchy keeps a hostile
// chain from overflowing the stack.
constexpr int kMaxChildDepth = 64;

// Serves one template at one nesting level; _depth counts the templates around it and _childDepth
// the child lists currently open.
class Builder {
 public:
  explicit Builder(int depth) : _depth(depth) {}

  GameObject* BuildObject(const Json& j, Transform* parent, ContentReader& reader, const std::string& path) {
    if (!j.is_object()) reader.Fail(path, "expected an object");
    // The "template" key changes the meaning of the whole object, so it is tested before anything
    // is created.
    if (j.contains("template")) return BuildNested(j, parent, reader, path);
    std::string name = "GameObject";
    // Read ahead of the other properties because Create needs the name; the loop below skips it.
    if (j.contains("name")) content::Read(j["name"], name, reader, path + "/name");
    GameObject* go = GameObject::Create(name, parent);
    // The first object created becomes the root. This happens before its components and children
    // are read, so later objects find the root set and a failure among them leaves something to
    // destroy.
    if (!reader.root()) reader.SetRoot(go);
    // Keys not handled here or skipped are errors, so "overrides" without "template" is refused.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "name" || key == "components" || key == "children") continue;
      if (!ApplyProperty(*go, key, it.value(), reader, path))
        reader.Fail(path + "/" + key, "unknown property");
    }
    // Components come before children whatever their order in the file. They may still refer to
    // children, since references are resolved after the build.
    if (j.contains("components")) AddComponents(*go, j["components"], reader, path + "/components");
    if (j.contains("children")) AddChildren(*go, j["children"], reader, path + "/children");
    return go;
  }

 private:
  // Returns false for an unknown key and leaves the report to the caller; a known key with a bad
  // value throws.
  bool ApplyProperty(GameObject& go, const std::string& key, const Json& value, ContentReader& reader,
                     const std::string& path) {
    const std::string at = path + "/" + key;
    // Reached for nested templates and overrides, where the object already exists and is renamed.
    if (key == "name") {
      std::string name;
      content::Read(value, name, reader, at);
      go.SetName(name);
    } else if (key == "tag") {
      std::string tag;
      content::Read(value, tag, reader, at);
      go.SetTag(tag);
    } else if (key == "layer") {
      std::int32_t layer = 0;
      content::Read(value, layer, reader, at);
      if (layer < 0 || layer > 31) reader.Fail(at, "a layer is 0 to 31");
      go.SetLayer(layer);
    } else if (key == "active") {
      bool active = true;
      content::Read(value, active, reader, at);
      go.SetActive(active);
    } else if (key == "transform") {
      ApplyTransform(*go.transform(), value, reader, at);
    } else {
      return false;
    }
    return true;
  }

  // Only the parts present are set, so an override giving just "position" keeps the rotation and
  // scale of the nested template.
  static void ApplyTransform(Transform& t, const Json& j, ContentReader& reader, const std::string& path) {
    if (!j.is_object()) reader.Fail(path, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string at = path + "/" + it.key();
      if (it.key() == "position") {
        glm::vec3 p;
        content::Read(it.value(), p, reader, at);
        t.SetLocalPosition(p);
      } else if (it.key() == "rotation") {
        glm::quat q;
        content::Read(it.value(), q, reader, at);
        t.SetLocalRotation(q);
      } else if (it.key() == "scale") {
        glm::vec3 s;
        // One number scales all axes: 2 becomes (2, 2, 2).
        if (it.value().is_number()) {
          float uniform = 1.f;
          content::Read(it.value(), uniform, reader, at);
          s = glm::vec3(uniform);
        } else {
          content::Read(it.value(), s, reader, at);
        }
        t.SetLocalScale(s);
      } else {
        reader.Fail(at, "unknown transform property");
      }
    }
  }

  static void AddComponents(GameObject& go, const Json& list, ContentReader& reader,
                            const std::string& path) {
    if (!list.is_array()) reader.Fail(path, "expected an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = path + "/" + std::to_string(i);
      const Json& c = list[i];
      // The tests run left to right, so "type" is looked up only in an object that has it.
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        reader.Fail(at, "expected {\"type\": ...}");
      const std::string typeName = c["type"].get<std::string>();
      const ComponentType* type = ComponentRegistry::Find(typeName);
      if (!type) reader.Fail(at + "/type", "unknown component type \"" + typeName + "\"");
      // The game object takes ownership here; the returned pointer is used to fill in the
      // component in place.
      Component* component = go.AddComponent(type->create(), type->hooks);
      // Handled here because readFields skips "type" and "enabled" as reserved keys.
      if (c.contains("enabled")) {
        bool enabled = true;
        content::Read(c["enabled"], enabled, reader, at + "/enabled");
        component->SetEnabled(enabled);
      }
      type->readFields(*component, c, reader, at);
    }
  }

  void AddChildren(GameObject& go, const Json& list, ContentReader& reader, const std::string& path) {
    if (!list.is_array()) reader.Fail(path, "expected an array");
    // The count starts at 0, so 64 levels below the root are accepted and a non-empty list on the
    // 64th level is refused. An empty list there passes, as it adds no level.
    if (!list.empty() && _childDepth >= kMaxChildDepth) {
      reader.Fail(path, "children nest deeper than " + std::to_string(kMaxChildDepth) + " levels");
    }
    // Counts this list as open while its objects are built. A throw skips the decrement, but it
    // also abandons the whole build.
    ++_childDepth;
    for (std::size_t i = 0; i < list.size(); ++i) {
      BuildObject(list[i], go.transform(), reader, path + "/" + std::to_string(i));
    }
    --_childDepth;
  }

  // A nested template: built with its own reader (its references are relative to its own root), then the
  // outer template's properties, overrides, components and children applied with the outer reader.
  GameObject* BuildNested(const Json& j, Transform* parent, ContentReader& outer, const std::string& path) {
    std::string resource;
    content::Read(j["template"], resource, outer, path + "/template");
    // The outermost template has depth 0, so 16 templates can nest inside it and the 17th is
    // refused. A template that names itself ends here instead of recursing without limit.
    if (_depth >= kMaxNesting) outer.Fail(path + "/template", "templates nest too deep (a cycle?)");
    // Goes through the asset cache, so a template used many times is parsed once while it stays
    // cached. The result is also empty for an asset of another kind.
    auto nested = Resources::Load<Template>(resource);
    if (!nested) outer.Fail(path + "/template", "no template at \"" + resource + "\"");
    // Errors inside the nested template name its own file, with JSON paths starting again from the
    // empty string.
    ContentReader inner(nested->file(), nullptr);
    Builder builder(_depth + 1);
    GameObject* go = builder.BuildObject(nested->json(), parent, inner, "");
    // Must precede the changes below. Inner references are looked up before the outer template
    // renames or adds objects, and an override that sets a reference to null would otherwise be
    // overwritten by the inner fixup. The inner reader also ends with this function.
    inner.ResolveDeferred();
    // When the outer template's own top object is a nested one, its object serves as root for the
    // outer references too.
    if (!outer.root()) outer.SetRoot(go);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "template" || key == "overrides" || key == "components" || key == "children") continue;
      if (!ApplyProperty(*go, key, it.value(), outer, path)) outer.Fail(path + "/" + key, "unknown property");
    }
    // Overrides run before the outer components and children are added, so their paths are looked
    // up in the nested tree as it was built, apart from a new name.
    if (j.contains("overrides")) ApplyOverrides(*go, j["overrides"], outer, path + "/overrides");
    if (j.contains("components")) AddComponents(*go, j["components"], outer, path + "/components");
    if (j.contains("children")) AddChildren(*go, j["children"], outer, path + "/children");
    return go;
  }

  void ApplyOverrides(GameObject& nestedRoot, const Json& overrides, ContentReader& reader,
                      const std::string& path) {
    if (!overrides.is_object()) reader.Fail(path, "expected an object keyed by object path");
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      const std::string at = path + "/" + it.key();
      // Keys are paths from the nested root, not from the root of the outer template.
      Transform* t = nestedRoot.transform()->Find(it.key());
      if (!t) reader.Fail(at, "no object at \"" + it.key() + "\" in the nested template");
      const Json& o = it.value();
      if (!o.is_object()) reader.Fail(at, "expected an object");
      for (auto p = o.begin(); p != o.end(); ++p) {
        if (p.key() == "components") {
          // Here "components" is an object keyed by type that changes existing components, unlike
          // the array elsewhere, which adds new ones. "children" does add objects.
          OverrideComponents(*t->gameObject(), p.value(), reader, at + "/components");
        } else if (p.key() == "children") {
          AddChildren(*t->gameObject(), p.value(), reader, at + "/children");
        } else if (!ApplyProperty(*t->gameObject(), p.key(), p.value(), reader, at)) {
          reader.Fail(at + "/" + p.key(), "unknown property");
        }
      }
    }
  }

  // Changes components already on the object. Fields not mentioned keep the values the nested
  // template gave them.
  static void OverrideComponents(GameObject& go, const Json& byType, ContentReader& reader,
                                 const std::string& path) {
    if (!byType.is_object()) reader.Fail(path, "expected an object keyed by component type");
    for (auto it = byType.begin(); it != byType.end(); ++it) {
      const std::string at = path + "/" + it.key();
      const ComponentType* type = ComponentRegistry::Find(it.key());
      if (!type) reader.Fail(at, "unknown component type \"" + it.key() + "\"");
      Component* target = nullptr;
      // The registry holds no type_info, so a throwaway instance supplies the type to compare
      // with. It is never attached to an object.
      const auto probe = type->create();
      const Component& probed = *probe;
      for (const auto& c : go.components()) {
        const Component& candidate = *c;
        // Compares exact dynamic types, so a derived component does not match its base. With
        // several of the same type, the first in the object's list is changed.
        if (typeid(candidate) == typeid(probed)) {
          target = c.get();
          break;
        }
      }
      if (!target) reader.Fail(at, "the object has no " + it.key());
      if (it.value().contains("enabled")) {
        bool enabled = true;
        content::Read(it.value()["enabled"], enabled, reader, at + "/enabled");
        target->SetEnabled(enabled);
      }
      type->readFields(*target, it.value(), reader, at);
    }
  }

  int _depth;
  int _childDepth = 0;
};

}  // namespace

// Returns the new root object. Throws std::logic_error without an active scene and passes on
// content errors after cleaning up.
GameObject* Template::Instantiate(Transform* parent, bool worldPositionStays) const {
  Scene* scene = Scene::active();
  if (!scene) throw std::logic_error("Template::Instantiate: no active scene");
  ContentReader reader(_file, nullptr);
  GameObject* root = nullptr;
  // Keeps activation back while objects are half built and references still unset; both ways out
  // below resume it.
  scene->SuspendActivation();
  try {
    Builder builder(0);
    // Built at the root first so the template's placement is read as local, then attached.
    root = builder.BuildObject(_json, nullptr, reader, "");
    // Runs before attaching to the parent and before activation resumes, so components have their
    // references by then.
    reader.ResolveDeferred();
    if (parent) root->transform()->SetParent(parent, worldPositionStays);
  } catch (...) {
    // The local root is still null if the build threw, so the partial tree is taken from the
    // reader.
    GameObject* partial = reader.root();
    if (partial) scene->DestroyNow(partial);
    scene->ResumeActivation(nullptr);
    throw;
  }
  scene->ResumeActivation(root);
  return root;
}

GameObject* ContentReader::FindObject(const std::string& path) const {
  // With no root the result is null, which callers report as a missing object.
  if (!_root) return nullptr;
  if (path.empty() || path == ".") return _root;
  Transform* t = _root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

}  // namespace platform
