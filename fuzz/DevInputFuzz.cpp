// dev_input.json, the development runs' script of key presses and taps. The parser keeps only steps it can
// play; the first frames of the script are then played through the input and UI systems of a headless
// application over a full-screen button, as a development run plays them.

#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "app/DevInputScript.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace {

// Steps due later than this are only parsed: the frames played per input stay few.
constexpr std::int32_t kPlayedFrames = 4;

bool Playable(const DevInputScript::Step& step) {
  if (const auto* key = std::get_if<DevInputScript::KeyStroke>(&step.action)) {
    return key->key >= 'A' && key->key <= 'Z';
  }
  if (const auto* tap = std::get_if<DevInputScript::TapPoint>(&step.action)) {
    return std::isfinite(tap->fraction.x) && std::isfinite(tap->fraction.y);
  }
  return true;
}

void Play(std::vector<DevInputScript::Step> steps) {
  platform::Application app;
  app.SetFixedFrameDelta(1.f / 60.f);
  app.AddSystem<platform::InputSystem>();
  app.AddSystem<platform::UiSystem>();
  // The script's frames count from the application's first.
  std::vector<DevInputScript::Step> early;
  for (auto& step : steps) {
    if (step.frame < 0 || step.frame >= kPlayedFrames) continue;
    step.frame += platform::Time::frameCount();
    early.push_back(std::move(step));
  }
  app.AddSystem<DevInputScript>(std::move(early));

  auto* canvas = platform::GameObject::Create("Canvas");
  canvas->AddComponent<platform::Canvas>();
  auto* button = platform::GameObject::Create("Button", canvas->transform());
  auto* rect = button->AddComponent<platform::RectTransform>();
  rect->SetAnchorMin(glm::vec2(0.f));
  rect->SetAnchorMax(glm::vec2(1.f));
  button->AddComponent<platform::Image>();

  for (std::int32_t i = 0; i < kPlayedFrames + 2; ++i) app.Frame();
  platform::Input::Reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  platform::Screen::SetDevice(1080, 1920, 400.f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto steps = DevInputScript::Parse(fuzz::Text(data, size), "dev_input.json");
  if (!steps) return 0;
  for (const auto& step : *steps) fuzz::Expect(Playable(step), "every parsed step can be played");
  Play(std::move(*steps));
  return 0;
}
