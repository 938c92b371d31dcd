/*
 * Turns single JSON values into C++ scalars, strings, vectors and rotations. Where a value can be
 * rejected, the check comes before the write to the output, so a rejected value leaves the
 * caller's field as it was. Rejection goes through ContentReader::Fail, which throws with the JSON
 * path of the faulty value.
 */
#include "platform/resources/ContentReader.h"

#include <cmath>
#include <limits>

#include "platform/core/JsonNumber.h"
#include "platform/core/MathUtil.h"

namespace platform::content {

namespace {
// N is deduced from the buffer, so the expected length and the buffer size cannot differ. Elements
// before a bad one are already written when this throws, so callers pass a local array and copy it
// afterwards.
template <std::size_t N>
void ReadFloats(const Json& j, float (&out)[N], ContentReader& r, const std::string& path) {
  if (!j.is_array() || j.size() != N) r.Fail(path, "expected an array of " + std::to_string(N) + " numbers");
  for (std::size_t i = 0; i < N; ++i) {
    if (!j[i].is_number()) r.Fail(path + "/" + std::to_string(i), "expected a number");
    const std::optional<float> v = JsonFloat(j[i]);
    if (!v) r.Fail(path + "/" + std::to_string(i), "expected a finite number");
    out[i] = *v;
  }
}
}  // namespace

void Read(const Json& j, bool& out, ContentReader& r, const std::string& path) {
  if (!j.is_boolean()) r.Fail(path, "expected true or false");
  out = j.get<bool>();
}

void Read(const Json& j, std::int32_t& out, ContentReader& r, const std::string& path) {
  // JSON 2.0 is a floating-point value to the parser, so it is refused here although it is whole.
  if (!j.is_number_integer()) r.Fail(path, "expected an integer");
  const std::optional<std::int32_t> v = JsonInteger<std::int32_t>(j);
  if (!v) r.Fail(path, "integer out of range");
  out = *v;
}

void Read(const Json& j, std::uint32_t& out, ContentReader& r, const std::string& path) {
  const std::optional<std::uint32_t> v = j.is_number_integer() ? JsonInteger<std::uint32_t>(j) : std::nullopt;
  if (!v) r.Fail(path, "expected a non-negative integer");
  out = *v;
}

void Read(const Json& j, float& out, ContentReader& r, const std::string& path) {
  if (!j.is_number()) r.Fail(path, "expected a number");
  const std::optional<float> v = JsonFloat(j);
  if (!v) r.Fail(path, "expected a finite number");
  out = *v;
}

void Read(const Json& j, double& out, ContentReader& r, const std::string& path) {
  if (!j.is_number()) r.Fail(path, "expected a number");
  out = j.get<double>();
}

void Read(const Json& j, std::string& out, ContentReader& r, const std::string& path) {
  if (!j.is_string()) r.Fail(path, "expected a string");
  out = j.get<std::string>();
}

void Read(const Json& j, glm::vec2& out, ContentReader& r, const std::string& path) {
  float v[2];
  ReadFloats(j, v, r, path);
  out = {v[0], v[1]};
}

void Read(const Json& j, glm::vec3& out, ContentReader& r, const std::string& path) {
  float v[3];
  ReadFloats(j, v, r, path);
  out = {v[0], v[1], v[2]};
}

void Read(const Json& j, glm::vec4& out, ContentReader& r, const std::string& path) {
  float v[4];
  ReadFloats(j, v, r, path);
  out = {v[0], v[1], v[2], v[3]};
}

void Read(const Json& j, glm::quat& out, ContentReader& r, const std::string& path) {
  // Length alone picks the form. Anything else, even a two-element array, falls through to the
  // four-number check and gets its message.
  if (j.is_array() && j.size() == 3) {
    glm::vec3 euler;
    Read(j, euler, r, path);
    out = math::Euler(euler);
    return;
  }
  float v[4];
  ReadFloats(j, v, r, path);
  // The glm constructor takes w first while content stores it last: [0, 0, 0, 2] gives w = 2, and
  // dividing by the length 2 leaves w = 1.
  glm::quat q(v[3], v[0], v[1], v[2]);
  const float len = glm::length(q);
  if (len < 1e-6f) r.Fail(path, "a rotation quaternion cannot be zero");
  out = q / len;
}

void Read(const Json& j, Json& out, ContentReader&, const std::string&) {
  out = j;
}

}  // namespace platform::content
