/*
 * Simulates particles on the CPU and turns them into one mesh of camera-facing quads. Update hands
 * the frame's time step to Simulate, which ages and moves the living particles, emits new ones
 * through Emit and Spawn, and then checks whether the run is over. CollectDraws rebuilds the one
 * mesh for the asking camera, so a camera's draws have to be issued before the next camera
 * collects. Two flags carry a run: one covers emission, the other stays set until the last
 * particle has died.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace platform {

namespace {
constexpr glm::vec3 kGravity{0.f, -9.81f, 0.f};
constexpr float kPi = std::numbers::pi_v<float>;

// A [min, max] range from a number or a pair.
void ReadRange(const Json& j, glm::vec2& out, ContentReader& r, const std::string& path) {
  // A single number fills both ends, so 3 becomes [3, 3] and Between then returns exactly 3.
  if (j.is_number()) {
    float v = 0.f;
    content::Read(j, v, r, path);
    out = glm::vec2(v);
    return;
  }
  content::Read(j, out, r, path);
  if (out.x > out.y) r.Fail(path, "the minimum is above the maximum");
}
}  // namespace

// The seed comes from the instance id, so that systems created together do not normally emit
// identical patterns.
ParticleSystem::ParticleSystem() : _random(static_cast<std::uint32_t>(instanceId() * 2654435761u + 1u)) {
  SetCastShadows(false);
  SetReceiveShadows(false);
  _mesh = std::make_shared<Mesh>();
  _mesh->SetName("Particles");
  _mesh->MarkDynamic();
}

// Simulate walks the bursts with a single index and stops at the first one not yet due, so they
// must be in time order. The stable sort keeps bursts of equal time in the order given.
void ParticleSystem::SetBursts(std::vector<Burst> bursts) {
  _bursts = std::move(bursts);
  std::stable_sort(_bursts.begin(), _bursts.end(),
                   [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

void ParticleSystem::SetShape(ParticleShape shape, float radius, float angle) {
  _shape = shape;
  _radius = radius;
  _angle = angle;
}

void ParticleSystem::SetColorOverLifetime(const glm::vec4& start, const glm::vec4& end) {
  _colorStart = start;
  _colorEnd = end;
}

void ParticleSystem::OnRendererEnable() {
  if (_playOnAwake) Play();
}

// Restarts the clock and the bursts but keeps the particles that are still alive; they go on next
// to the new ones.
void ParticleSystem::Play() {
  _playing = true;
  _emitting = true;
  _time = 0.f;
  _emitDebt = 0.f;
  _nextBurst = 0;
}

// Leaves `_playing` set, so that Simulate can still end the run and apply the stop action once the
// last particle is gone.
void ParticleSystem::Stop() {
  _emitting = false;
}

float ParticleSystem::Between(glm::vec2 range) {
  std::uniform_real_distribution<float> d(0.f, 1.f);
  return range.x + (range.y - range.x) * d(_random);
}

void ParticleSystem::Spawn() {
  // At the limit new particles are dropped, not queued: with 995 of 1000 alive, a burst of 20 adds
  // 5.
  if (static_cast<std::int32_t>(_particles.size()) >= _maxParticles) return;
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  // A random direction on the unit sphere.
  const float z = unit(_random) * 2.f - 1.f;
  // An even height z together with an even angle around the axis spreads directions evenly over
  // the sphere. Two even angles would crowd them at the poles.
  const float a = unit(_random) * 2.f * kPi;
  const float rxy = std::sqrt(std::max(0.f, 1.f - z * z));
  glm::vec3 dir{rxy * std::cos(a), rxy * std::sin(a), z};
  glm::vec3 origin{0.f};
  switch (_shape) {
    case ParticleShape::Point:
      break;
    case ParticleShape::Sphere:
      // Volume grows with the cube of the radius, so the cube root fills the ball evenly: a draw
      // of 0.125 lands at half the radius.
      origin = dir * (_radius * std::cbrt(unit(_random)));
      break;
    case ParticleShape::Hemisphere:
      dir.z = std::abs(dir.z);
      origin = dir * (_radius * std::cbrt(unit(_random)));
      break;
    case ParticleShape::Cone: {
      // The same height trick, limited to the cap around +Z: at 60 degrees the cosine is 0.5, so
      // cz is drawn from [0.5, 1]. Beyond 90 degrees the angle is clamped, which keeps directions
      // out of the -Z half.
      const float spread = glm::radians(std::clamp(_angle, 0.f, 90.f));
      const float cosMax = std::cos(spread);
      const float cz = cosMax + (1.f - cosMax) * unit(_random);
      const float sz = std::sqrt(std::max(0.f, 1.f - cz * cz));
      dir = {sz * std::cos(a), sz * std::sin(a), cz};
      // The square root spreads origins evenly over the disc's area. The origin has its own angle
      // `b`, so where a particle starts does not decide which way it flies.
      const float r = _radius * std::sqrt(unit(_random));
      const float b = unit(_random) * 2.f * kPi;
      origin = {r * std::cos(b), r * std::sin(b), 0.f};
      break;
    }
  }
  Particle p;
  // The lower bound keeps the age / lifetime division in CollectDraws away from zero.
  p.lifetime = std::max(Between(_startLifetime), 1e-4f);
  p.size = Between(_startSize);
  const float speed = Between(_startSpeed);
  // In world space the object's pose is applied once, here, and later moves leave the particle
  // behind. In local space the pose is applied on every read by WorldPosition, so particles follow
  // the object.
  if (_space == ParticleSimulationSpace::World) {
    p.position = transform()->TransformPoint(origin);
    p.velocity = transform()->TransformDirection(dir) * speed;
  } else {
    p.position = origin;
    p.velocity = dir * speed;
  }
  _particles.push_back(p);
}

void ParticleSystem::Emit(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) Spawn();
}

// Living particles are advanced before new ones are emitted, so a new particle is first drawn at
// its origin with age 0. A step of zero still emits the bursts that are due.
void ParticleSystem::Simulate(float dt) {
  if (dt < 0.f) return;
  // Age and move what lives.
  const glm::vec3 gravity = kGravity * _gravityModifier;
  // Local velocities are in the object's axes, so gravity is turned into them; otherwise a tilted
  // object would make its particles fall sideways.
  const glm::vec3 localGravity =
      _space == ParticleSimulationSpace::Local ? transform()->InverseTransformDirection(gravity) : gravity;
  for (auto& p : _particles) {
    p.age += dt;
    p.velocity += localGravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });

  if (_playing && _emitting) {
    _time += dt;
    // Bursts whose time has come in this run, then the steady rate.
    while (_nextBurst < _bursts.size() && _bursts[_nextBurst].time <= _time) {
      const glm::vec2 c = _bursts[_nextBurst].count;
      // Rounding gives the end values half the share of the inner ones: [3, 5] yields 3 or 5 a
      // quarter of the time each, and 4 half of the time.
      Emit(static_cast<std::int32_t>(std::lround(Between(c))));
      ++_nextBurst;
    }
    // The fraction of a particle is carried over, so low rates work at high frame rates. At 10 a
    // second and steps of 0.016 s the debt grows by 0.16; the seventh step reaches 1.12, emits one
    // and keeps 0.12.
    _emitDebt += _rateOverTime * dt;
    const auto whole = static_cast<std::int32_t>(_emitDebt);
    _emitDebt -= static_cast<float>(whole);
    Emit(whole);
    if (_time >= _duration) {
      if (_looping && _duration > 0.f) {
        // The overshoot is kept so that loops do not drift: with a duration of 5, a time of 5.02
        // restarts at 0.02. Bursts start over and are checked on the next step.
        _time = std::fmod(_time, _duration);
        _nextBurst = 0;
      } else {
        _emitting = false;
      }
    }
  }
  if (_playing && !_emitting && _particles.empty()) {
    // Cleared before the action, so the action happens once per run and not on every later step.
    _playing = false;
    if (_stopAction == ParticleStopAction::Disable) {
      gameObject()->SetActive(false);
    } else if (_stopAction == ParticleStopAction::Destroy) {
      Destroy(gameObject());
    }
  }
}

void ParticleSystem::Update() {
  Simulate(_ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime());
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return _space == ParticleSimulationSpace::World ? p.position : transform()->TransformPoint(p.position);
}

// Starts from the object's position, so an empty system still has a place. Size changes linearly
// over life, so its largest factor is one of the two ends.
Bounds ParticleSystem::bounds() const {
  Bounds b(transform()->position(), glm::vec3(0.f));
  float largest = 0.f;
  for (const auto& p : _particles) {
    b.Encapsulate(WorldPosition(p));
    largest = std::max(largest, p.size);
  }
  b.Expand(largest * std::max(_sizeOverLifetime.x, _sizeOverLifetime.y));
  return b;
}

void ParticleSystem::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) {
  if (_particles.empty()) return;
  const Material* material = MaterialFor(0);
  const Transform* view = camera.transform();
  const glm::vec3 right = view->right();
  const glm::vec3 up = view->up();
  const glm::vec3 eye = view->position();

  // Blended particles are drawn far to near so the nearer ones cover the farther.
  _order.clear();
  for (std::uint32_t i = 0; i < _particles.size(); ++i) {
    _order.emplace_back(glm::distance(WorldPosition(_particles[i]), eye), i);
  }
  // Only alpha blending depends on the order; additive sums come out the same either way, so other
  // modes skip the sort.
  if (material->renderMode() == RenderMode::Transparent) {
    std::sort(_order.begin(), _order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  _positions.clear();
  _colours.clear();
  _uvs.clear();
  _indices.clear();
  for (const auto& [distance, index] : _order) {
    const Particle& p = _particles[index];
    const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    const float size = p.size * (_sizeOverLifetime.x + (_sizeOverLifetime.y - _sizeOverLifetime.x) * t);
    const glm::vec4 colour = _startColor * (_colorStart + (_colorEnd - _colorStart) * t);
    const glm::vec3 c = WorldPosition(p);
    const glm::vec3 r = right * (size * 0.5f);
    const glm::vec3 u = up * (size * 0.5f);
    const auto base = static_cast<std::uint32_t>(_positions.size());
    // Corners run bottom left, top left, top right, bottom right as the camera sees them. The six
    // indices below split them into two triangles along the diagonal from the first corner to the
    // third.
    _positions.insert(_positions.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
    _uvs.insert(_uvs.end(), {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}});
    for (int k = 0; k < 4; ++k) _colours.push_back(colour);
    _indices.insert(_indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
  }
  _mesh->Clear();
  _mesh->SetVertices(std::span<const glm::vec3>(_positions));
  _mesh->SetColors(std::span<const glm::vec4>(_colours));
  _mesh->SetUVs(std::span<const glm::vec2>(_uvs));
  _mesh->SetTriangles(std::span<const std::uint32_t>(_indices));

  DrawItem item = BaseItem();
  item.mesh = _mesh.get();
  // The vertices are already in world space, so the model matrix must stay the identity in both
  // simulation spaces.
  item.model = glm::mat4(1.f);
  item.material = material;
  item.twoSided = true;
  // The whole system is one draw, so it is sorted against other blended draws by this one point.
  item.sortPoint = bounds().center;
  out.push_back(item);
}

void ParticleSystem::Describe(FieldSet<ParticleSystem>& fields) {
  DescribeRenderer(fields);
  // Builds a reader for one range member, so that each range field accepts both a number and a
  // pair.
  auto range = [](glm::vec2 ParticleSystem::*member) {
    return [member](ParticleSystem& s, const Json& j, ContentReader& r, const std::string& path) {
      ReadRange(j, s.*member, r, path);
    };
  };
  fields.Field("duration", &ParticleSystem::_duration)
      .Field("looping", &ParticleSystem::_looping)
      .Field("playOnAwake", &ParticleSystem::_playOnAwake)
      .Custom("startLifetime", range(&ParticleSystem::_startLifetime))
      .Custom("startSpeed", range(&ParticleSystem::_startSpeed))
      .Custom("startSize", range(&ParticleSystem::_startSize))
      .Field("startColor", &ParticleSystem::_startColor)
      .Field("gravityModifier", &ParticleSystem::_gravityModifier)
      .Field("maxParticles", &ParticleSystem::_maxParticles)
      .Field("rateOverTime", &ParticleSystem::_rateOverTime)
      .Custom("bursts",
              [](ParticleSystem& s, const Json& j, ContentReader& r, const std::string& path) {
                if (!j.is_array()) r.Fail(path, "expected an array of bursts");
                std::vector<Burst> bursts;
                for (std::size_t i = 0; i < j.size(); ++i) {
                  const std::string at = path + "/" + std::to_string(i);
                  if (!j[i].is_object()) r.Fail(at, "expected {\"time\": ..., \"count\": ...}");
                  Burst b;
                  for (auto it = j[i].begin(); it != j[i].end(); ++it) {
                    if (it.key() == "time") {
                      content::Read(it.value(), b.time, r, at + "/time");
                    } else if (it.key() == "count") {
                      ReadRange(it.value(), b.count, r, at + "/count");
                    } else {
                      r.Fail(at + "/" + it.key(), "unknown field");
                    }
                  }
                  bursts.push_back(b);
                }
                // Goes through the setter for its sorting, so content may list bursts in any
                // order.
                s.SetBursts(std::move(bursts));
              })
      .Field("shape", &ParticleSystem::_shape)
      .Field("radius", &ParticleSystem::_radius)
      .Field("angle", &ParticleSystem::_angle)
      .Field("sizeOverLifetime", &ParticleSystem::_sizeOverLifetime)
      .Custom("colorOverLifetime",
              [](ParticleSystem& s, const Json& j, ContentReader& r, const std::string& path) {
                if (!j.is_array() || j.size() != 2) r.Fail(path, "expected [start colour, end colour]");
                content::Read(j[0], s._colorStart, r, path + "/0");
                content::Read(j[1], s._colorEnd, r, path + "/1");
              })
      .Field("simulationSpace", &ParticleSystem::_space)
      .Field("stopAction", &ParticleSystem::_stopAction)
      .Field("ignoreTimeScale", &ParticleSystem::_ignoreTimeScale);
}

}  // namespace platform
