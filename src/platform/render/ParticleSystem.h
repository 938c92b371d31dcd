#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/Renderer.h"

namespace platform {

enum class ParticleShape : std::uint8_t {
  Point,       // from the object's position, in random directions
  Sphere,      // from inside a sphere of `radius`, outwards
  Hemisphere,  // the half sphere in front (+Z)
  Cone,        // within `angle` degrees of +Z, from a disc of `radius`
};
enum class ParticleSimulationSpace : std::uint8_t { World, Local };
enum class ParticleStopAction : std::uint8_t { None, Disable, Destroy };

// Camera-facing particles for sparks, blood and dust, simulated on game time: they freeze when time stops,
// unless `ignoreTimeScale` runs them on the real clock (a flash that must not hang in a slowed world).
// A run lasts `duration` seconds (repeating when `looping`), emitting `rateOverTime` particles a second
// plus each burst when its time comes. A particle starts with a lifetime, speed and size drawn from their
// [min, max] ranges and the start colour, falls by gravity x `gravityModifier`, and scales its size and
// colour over its life from the first to the second value. With `playOnAwake` a run starts whenever the
// object becomes active (an instantiated effect plays by itself). When a run has ended and its last
// particle died, `stopAction` may deactivate or destroy the object.
//
// Content: "duration", "looping", "playOnAwake", "startLifetime", "startSpeed", "startSize" (a number or
// [min, max]), "startColor", "gravityModifier", "maxParticles", "rateOverTime",
// "bursts" ([{"time": 0, "count": 20}] with count a number or [min, max]), "shape", "radius", "angle",
// "sizeOverLifetime" ([start, end]), "colorOverLifetime" ([[r, g, b, a], [r, g, b, a]]), "simulationSpace",
// "stopAction", "ignoreTimeScale", plus the renderer fields.
class ParticleSystem final : public Renderer {
 public:
  struct Burst {
    float time = 0.f;
    glm::vec2 count{10.f};  // [min, max]
  };
  struct Particle {
    glm::vec3 position{0.f};
    glm::vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;
  };

  ParticleSystem();

  void Play();
  // Ends emission; living particles finish their lives.
  void Stop();
  void Clear() { _particles.clear(); }
  // Emits `count` particles now (playing or not).
  void Emit(std::int32_t count);
  bool isPlaying() const { return _playing; }
  bool isEmitting() const { return _emitting; }
  std::int32_t particleCount() const { return static_cast<std::int32_t>(_particles.size()); }
  const std::vector<Particle>& particles() const { return _particles; }
  float time() const { return _time; }

  float duration() const { return _duration; }
  void SetDuration(float seconds) { _duration = seconds; }
  bool looping() const { return _looping; }
  void SetLooping(bool on) { _looping = on; }
  bool playOnAwake() const { return _playOnAwake; }
  void SetPlayOnAwake(bool on) { _playOnAwake = on; }
  void SetStartLifetime(glm::vec2 range) { _startLifetime = range; }
  void SetStartSpeed(glm::vec2 range) { _startSpeed = range; }
  void SetStartSize(glm::vec2 range) { _startSize = range; }
  const glm::vec4& startColor() const { return _startColor; }
  void SetStartColor(const glm::vec4& colour) { _startColor = colour; }
  void SetGravityModifier(float g) { _gravityModifier = g; }
  void SetMaxParticles(std::int32_t n) { _maxParticles = n; }
  void SetRateOverTime(float perSecond) { _rateOverTime = perSecond; }
  void SetBursts(std::vector<Burst> bursts);
  void SetShape(ParticleShape shape, float radius = 0.f, float angle = 25.f);
  void SetSizeOverLifetime(glm::vec2 startEnd) { _sizeOverLifetime = startEnd; }
  void SetColorOverLifetime(const glm::vec4& start, const glm::vec4& end);
  void SetSimulationSpace(ParticleSimulationSpace space) { _space = space; }
  void SetStopAction(ParticleStopAction action) { _stopAction = action; }
  bool ignoreTimeScale() const { return _ignoreTimeScale; }
  void SetIgnoreTimeScale(bool ignore) { _ignoreTimeScale = ignore; }

  // Advances the simulation by `dt` seconds (the Update hook does so by the game's frame delta, or by the
  // unscaled one when `ignoreTimeScale`).
  void Simulate(float dt);

  void Update() override;
  Bounds bounds() const override;
  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;
  static void Describe(FieldSet<ParticleSystem>& fields);

 private:
  void OnRendererEnable() override;
  void Spawn();
  float Between(glm::vec2 range);
  glm::vec3 WorldPosition(const Particle& p) const;

  float _duration = 5.f;
  bool _looping = true;
  bool _playOnAwake = true;
  glm::vec2 _startLifetime{5.f};
  glm::vec2 _startSpeed{5.f};
  glm::vec2 _startSize{1.f};
  glm::vec4 _startColor{1.f};
  float _gravityModifier = 0.f;
  std::int32_t _maxParticles = 1000;
  float _rateOverTime = 10.f;
  std::vector<Burst> _bursts;
  ParticleShape _shape = ParticleShape::Cone;
  float _radius = 1.f;
  float _angle = 25.f;
  glm::vec2 _sizeOverLifetime{1.f};
  glm::vec4 _colorStart{1.f};
  glm::vec4 _colorEnd{1.f};
  ParticleSimulationSpace _space = ParticleSimulationSpace::World;
  ParticleStopAction _stopAction = ParticleStopAction::None;
  bool _ignoreTimeScale = false;

  std::vector<Particle> _particles;
  bool _playing = false;
  bool _emitting = false;
  float _time = 0.f;
  float _emitDebt = 0.f;
  std::size_t _nextBurst = 0;
  std::minstd_rand _random;

  std::shared_ptr<Mesh> _mesh;
  std::vector<glm::vec3> _positions;
  std::vector<glm::vec4> _colours;
  std::vector<glm::vec2> _uvs;
  std::vector<std::uint32_t> _indices;
  std::vector<std::pair<float, std::uint32_t>> _order;
};

}  // namespace platform
