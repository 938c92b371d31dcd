#pragma once

#include "platform/core/Component.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/ContentReader.h"

// Holds a reference to one of the fighter model's bodies.
class PlayerModel final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<PlayerModel>& fields) {
    fields.Field("_rigidbody", &PlayerModel::_rigidbody);
  }
  platform::Rigidbody* rigidbody() const { return _rigidbody.get(); }

 private:
  platform::Ref<platform::Rigidbody> _rigidbody;
};

// Marks the fighter's handle canvas.
class PlayerCanvas final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<PlayerCanvas>& /*fields*/) {}
};
