/*
 * Numbers objects from 1 through an atomic counter and nulls the shared liveness record on
 * destruction, emptying handles.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint64_t> gNextInstanceId{1};
}

Object::Object() : _liveness(std::make_shared<detail::Liveness>()), _instanceId(gNextInstanceId++) {
  _liveness->object = this;
}

Object::~Object() {
  _liveness->object = nullptr;
}

}  // namespace platform
