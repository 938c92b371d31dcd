/*
 * Maps JSON onto C++ objects by field name and field type. A FieldSet ties names to member
 * pointers; ReadAll walks the keys of a JSON object and hands each value to the content::Read
 * overload for the member's type, which recurses for vectors and described records. ContentReader
 * travels along to report errors and to collect object references. Those references are filled in
 * only by ResolveDeferred, so it has to run after the whole tree is built and while the fields
 * that were read still exist.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/JsonNumber.h"
#include "platform/core/Object.h"
#include "platform/resources/Asset.h"
#include "platform/resources/Resources.h"

namespace platform {

using Json = nlohmann::ordered_json;

// State of one template instantiation: where we are (for errors) and the object references that can only be
// resolved once the whole tree exists.
class ContentReader {
 public:
  ContentReader(std::string file, GameObject* root) : _file(std::move(file)), _root(root) {}

  // Never returns, which the callers rely on: they dereference an optional or a pointer right
  // after a failed check without an else branch.
  [[noreturn]] void Fail(const std::string& jsonPath, const std::string& problem) const {
    throw ContentError(_file, jsonPath, problem);
  }
  const std::string& file() const { return _file; }
  GameObject* root() const { return _root; }
  void SetRoot(GameObject* root) { _root = root; }

  // Finds an object by a path relative to the template root ("" or "." is the root itself).
  GameObject* FindObject(const std::string& path) const;

  // The fixup runs later, so whatever it captures by reference must outlive the call to
  // ResolveDeferred.
  void Defer(std::function<void()> fixup) { _fixups.push_back(std::move(fixup)); }
  void ResolveDeferred() {
    // The list is moved out first so that a fixup calling Defer cannot disturb the loop; its new
    // entry waits for the next ResolveDeferred. If a fixup throws, the ones after it are dropped.
    auto fixups = std::move(_fixups);
    _fixups.clear();
    for (auto& f : fixups) f();
  }

 private:
  std::string _file;
  GameObject* _root;
  std::vector<std::function<void()>> _fixups;
};

// Names for enumerations in content ("LeftHand"); numbers are accepted too.
template <class E>
struct EnumNames {
  // A static inside the function gives each enumeration its own map, created on first use, so
  // registration works at any point of start-up.
  static std::map<std::string, E, std::less<>>& map() {
    static std::map<std::string, E, std::less<>> names;
    return names;
  }
};
template <class E>
void RegisterEnumNames(std::initializer_list<std::pair<const char*, E>> names) {
  // Registering a name again replaces its value; several names may share one value.
  for (auto& [name, value] : names) EnumNames<E>::map()[name] = value;
}

// The fields of a component type or of a plain record, each with the code that reads it from JSON.
template <class T>
class FieldSet {
 public:
  using Reader = std::function<void(T&, const Json&, ContentReader&, const std::string&)>;
  template <class M>
  FieldSet& Field(std::string name, M T::*member);
  // A field with custom reading, for members that need conversion.
  FieldSet& Custom(std::string name, Reader reader) {
    // A second reader under the same name replaces the first.
    _fields[std::move(name)] = std::move(reader);
    return *this;
  }
  const Reader* Find(const std::string& name) const {
    auto it = _fields.find(name);
    return it == _fields.end() ? nullptr : &it->second;
  }
  // The JSON drives the loop, so a field it leaves out keeps the value it had in target. Reserved
  // keys are skipped because the caller reads them itself. An unknown key "speed" under path
  // "/components/0" is reported at "/components/0/speed".
  void ReadAll(T& target, const Json& object, ContentReader& reader, const std::string& path,
               std::initializer_list<const char*> reserved = {}) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool skip = false;
      for (const char* r : reserved) skip = skip || it.key() == r;
      if (skip) continue;
      const Reader* field = Find(it.key());
      if (!field) reader.Fail(path + "/" + it.key(), "unknown field");
      (*field)(target, it.value(), reader, path + "/" + it.key());
    }
  }

 private:
  std::map<std::string, Reader> _fields;
};

// Plain records read from content declare `static void Describe(platform::FieldSet<Record>&)`.
template <class R>
concept DescribedRecord = requires(FieldSet<R>& f) {
  R::Describe(f);
}
&&!std::is_base_of_v<Object, R>;

template <class R>
const FieldSet<R>& RecordFields() {
  // Built once per record type on first use, then shared by all reads of that type.
  static const FieldSet<R> fields = [] {
    FieldSet<R> f;
    R::Describe(f);
    return f;
  }();
  return fields;
}

namespace content {

void Read(const Json& j, bool& out, ContentReader& r, const std::string& path);
void Read(const Json& j, std::int32_t& out, ContentReader& r, const std::string& path);
void Read(const Json& j, std::uint32_t& out, ContentReader& r, const std::string& path);
void Read(const Json& j, float& out, ContentReader& r, const std::string& path);
void Read(const Json& j, double& out, ContentReader& r, const std::string& path);
void Read(const Json& j, std::string& out, ContentReader& r, const std::string& path);
void Read(const Json& j, glm::vec2& out, ContentReader& r, const std::string& path);
void Read(const Json& j, glm::vec3& out, ContentReader& r, const std::string& path);
void Read(const Json& j, glm::vec4& out, ContentReader& r, const std::string& path);
// [x, y, z] Euler degrees or [x, y, z, w].
void Read(const Json& j, glm::quat& out, ContentReader& r, const std::string& path);
void Read(const Json& j, Json& out, ContentReader& r, const std::string& path);

template <class E>
requires std::is_enum_v<E>
void Read(const Json& j, E& out, ContentReader& r, const std::string& path) {
  if (j.is_number_integer()) {
    // A number is checked against the underlying type alone, not against the registered names.
    const auto v = JsonInteger<std::underlying_type_t<E>>(j);
    if (!v) r.Fail(path, "enumeration value out of range");
    out = static_cast<E>(*v);
  } else if (j.is_string()) {
    const auto& names = EnumNames<E>::map();
    auto it = names.find(j.get<std::string>());
    if (it == names.end()) r.Fail(path, "unknown value \"" + j.get<std::string>() + "\"");
    out = it->second;
  } else {
    r.Fail(path, "expected an enumeration name or number");
  }
}

// An object of the same template, by path from its root; the component of type T on it.
template <class T>
void Read(const Json& j, Ref<T>& out, ContentReader& r, const std::string& path) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) r.Fail(path, "expected an object path (string) or null");
  std::string target = j.get<std::string>();
  // The field and the reader are captured by reference, so both must stay at their addresses until
  // ResolveDeferred; target and path are copied because they end with this call. An error found
  // then still carries the path of the field that named the object.
  r.Defer([&out, &r, target, path] {
    GameObject* go = r.FindObject(target);
    if (!go) r.Fail(path, "no object at \"" + target + "\"");
    if constexpr (std::is_same_v<T, GameObject>) {
      out = go;
    } else if constexpr (std::is_same_v<T, Transform>) {
      out = go->transform();
    } else {
      T* component = go->GetComponent<T>();
      if (!component) r.Fail(path, "the object at \"" + target + "\" has no component of the field's type");
      out = component;
    }
  });
}

// An asset by resource path.
template <class A>
requires std::is_base_of_v<Asset, A>
void Read(const Json& j, std::shared_ptr<A>& out, ContentReader& r, const std::string& path) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) r.Fail(path, "expected a resource path (string) or null");
  const std::string resource = j.get<std::string>();
  AssetPtr asset = Resources::Load(resource);
  // Load also gives empty after logging a content error, so a broken asset file fails the field
  // that uses it just as a missing one does.
  if (!asset) r.Fail(path, "no asset at resource path \"" + resource + "\"");
  out = std::dynamic_pointer_cast<A>(asset);
  if (!out) r.Fail(path, "the asset at \"" + resource + "\" is of another type");
}

template <class R>
requires DescribedRecord<R>
void Read(const Json& j, R& out, ContentReader& r, const std::string& path) {
  if (!j.is_object()) r.Fail(path, "expected an object");
  RecordFields<R>().ReadAll(out, j, r, path);
}

template <class V>
void Read(const Json& j, std::vector<V>& out, ContentReader& r, const std::string& path) {
  if (!j.is_array()) r.Fail(path, "expected an array");
  // Without the clear, resize would keep old elements, and fields absent from the JSON would show
  // their previous values.
  out.clear();
  out.resize(j.size());  // sized once: deferred references point into it
  // Overload resolution picks the reader for the element type, this one included, so nested arrays
  // work.
  for (std::size_t i = 0; i < j.size(); ++i) Read(j[i], out[i], r, path + "/" + std::to_string(i));
}

}  // namespace content

// Defined after the content namespace because the qualified call to content::Read considers only
// overloads declared before this point.
template <class T>
template <class M>
FieldSet<T>& FieldSet<T>::Field(std::string name, M T::*member) {
  _fields[std::move(name)] = [member](T& target, const Json& j, ContentReader& r, const std::string& path) {
    content::Read(j, target.*member, r, path);
  };
  return *this;
}

}  // namespace platform
