#pragma once

#include <memory>
#include <vector>

#include "core/Data.h"
#include "core/ManualCoroutine.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

class GameManager;

// The game's entry point: owns the state tree and the one main runner, and turns the engine's frame and late
// updates into explicit calls in a fixed order.
class MainManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<MainManager>& fields);

  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;

  void Initialize();
  Routine CoInitialize();
  Routine CoStartGame();

  const std::shared_ptr<Data>& data() const { return _data; }
  // The fields the boot scene leaves empty, of those it must set; checked when the scene is built.
  std::vector<const char*> UnsetReferences() const;

 private:
  platform::Ref<Vorlan::HyperCasual::SystemService> _system;
  platform::Ref<GameManager> _game;
  std::shared_ptr<Data> _data;
  std::unique_ptr<ManualCoroutine> _coroutine;
};
