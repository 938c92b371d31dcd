#pragma once

#include <string>

#include "platform/resources/Asset.h"
#include "platform/resources/ContentReader.h"

namespace platform {

class GameObject;
class Transform;

// A tree of objects authored as JSON:
//
//   { "name": "Enemy", "tag": "Enemy", "layer": 8, "active": true,
//     "transform": { "position": [0, 0, 2], "rotation": [0, 180, 0], "scale": [1, 1, 1] },
//     "components": [ { "type": "Enemy", "enabled": true, "_hp": 3, "_body": "Body/Hips" } ],
//     "children": [ { ... }, { "template": "Prefabs/Sword", "name": "Sword",
//                             "overrides": { "Blade": { "active": false,
//                                                       "components": { "MeshRenderer": { "_material": "..."
//                                                       } } } } } ] }
//
// Component fields name objects of the same template by path from its root and assets by resource path.
// A child with "template" instantiates another template there; its own properties, "overrides" (by path
// inside the nested tree: properties, component fields, and "children" added below that object), extra
// "components" and "children" are applied on top.
class Template : public Asset {
 public:
  Template(Json json, std::string file) : _json(std::move(json)), _file(std::move(file)) {}
  const Json& json() const { return _json; }
  const std::string& file() const { return _file; }

  // Builds the tree under `parent` keeping the template's local placement (or its world placement with
  // worldPositionStays), fields set and references resolved before any Awake/OnEnable runs. Throws
  // ContentError and leaves nothing behind on a content mistake.
  GameObject* Instantiate(Transform* parent = nullptr, bool worldPositionStays = false) const;

 private:
  Json _json;
  std::string _file;
};

}  // namespace platform
