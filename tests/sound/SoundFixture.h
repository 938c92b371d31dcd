#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../platform/audio/AudioFixtures.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "sound/SoundManager.h"
#include "support/SceneFixture.h"

// A sound manager in a fresh scene on an offline mixer. Test clips are procedural assets below "Test/",
// named by what they are: "one" lasts 1 s, "half" 0.5 s, and so on; "c0".."c39" last 0.1 s each.
class SoundFixture : public testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterAudioLoaders();
    platform::AudioOutput::OpenOffline(48000);
    const std::pair<const char*, float> clips[] = {
        {"one", 1.f}, {"half", 0.5f}, {"two", 2.f}, {"onehalf", 1.5f}, {"se_kick", 0.3f}};
    for (const auto& [name, seconds] : clips) Provide(name, seconds);
    for (int i = 0; i < 40; ++i) Provide("c" + std::to_string(i), 0.1f);
    platform::Resources::RegisterProvider("Test/not_a_clip", [] {
      return std::make_shared<platform::Template>(platform::Json::object(), "x.json");
    });
  }
  void TearDown() override {
    platform::Resources::FinishAsyncLoads();
    platform::AudioOutput::Close();
  }

  static void Provide(const std::string& name, float seconds) {
    platform::Resources::RegisterProvider("Test/" + name,
                                          [seconds] { return ConstantClip(seconds, 24000, {0.5f}); });
  }

  Vorlan::SoundManager& Make(const std::function<void(Vorlan::SoundManager&)>& configure = {}) {
    auto* object = platform::GameObject::Create("SoundManager");
    object->SetActive(false);  // the fields are read when it wakes
    manager = object->AddComponent<Vorlan::SoundManager>();
    manager->autoUpdate = false;
    manager->assetRootPath = "Test";
    if (configure) configure(*manager);
    object->SetActive(true);
    return *manager;
  }

  // Loads clips ahead, so requests see their lengths and start at once.
  void Preload(std::initializer_list<const char*> names) {
    for (const char* name : names) manager->clipManager()->Load(name);
    platform::Resources::FinishAsyncLoads();
    manager->ManualUpdate(0.f);
  }

  // Time passes: the output mixes it, loads finish, then the manager sees it.
  std::vector<float> Advance(float seconds) {
    auto out = platform::AudioOutput::RenderOffline(seconds);
    platform::Resources::FinishAsyncLoads();
    manager->ManualUpdate(seconds);
    return out;
  }
  void Run(float seconds, float step = 0.25f) {
    for (float t = 0.f; t < seconds - 1e-4f; t += step) Advance(step);
  }

  Vorlan::Channel& se(int i) { return *manager->seChannels()[static_cast<std::size_t>(i)]; }
  Vorlan::Channel& bgm(int i) { return *manager->bgmChannels()[static_cast<std::size_t>(i)]; }
  std::vector<std::string> SeNames() {
    std::vector<std::string> names;
    for (const auto& c : manager->seChannels()) names.push_back(c->ClipName());
    return names;
  }

  platform::Application app;
  Vorlan::SoundManager* manager = nullptr;
};
