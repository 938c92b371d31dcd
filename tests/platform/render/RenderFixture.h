#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

#include "platform/window/GlDriverModules.h"

// An offscreen window with the render system in a fresh application, a small portrait screen and a camera
// at (0, 1, -5) looking along +Z.
class RenderFixture : public testing::Test {
 protected:
  static constexpr int kWidth = 90;
  static constexpr int kHeight = 160;

  void SetUp() override { Start(false); }

  // `inBackground`: the window is opened as the game opens its offscreen one, its context made and its
  // programs compiled on a worker until the render system's first frame takes it over.
  void Start(bool inBackground) {
    platform::Screen::SetDevice(kWidth, kHeight, 160.f);
    platform::RenderQuality::SetActive(std::make_shared<platform::RenderQuality>());
    platform::WindowSettings settings;
    settings.offscreen = true;
    settings.width = kWidth;
    settings.height = kHeight;
    std::string error;
    if (inBackground) {
      window =
          platform::Window::OpenInBackground(settings, &platform::RenderSystem::PrepareInBackground, error);
      ASSERT_TRUE(window) << error;
    } else {
      window = platform::Window::Open(settings, error);
      ASSERT_TRUE(window) << error;
      PinGlDriverModules();
    }
    app = std::make_unique<platform::Application>();
    app->SetFixedFrameDelta(1.f / 60.f);
    render = &app->AddSystem<platform::RenderSystem>(window);
    camera = platform::GameObject::Create("Camera")->AddComponent<platform::Camera>();
    camera->transform()->SetPosition({0.f, 1.f, -5.f});
    camera->SetBackgroundColor({0.f, 0.f, 1.f, 1.f});
  }

  void TearDown() override {
    app.reset();
    window.reset();
    platform::Screen::Reset();
    platform::RenderSettings::Reset();
  }

  static std::shared_ptr<platform::Material> Colour(const glm::vec4& c, bool lit = false) {
    auto m = std::make_shared<platform::Material>();
    m->SetColor(c);
    m->SetLit(lit);
    return m;
  }

  platform::GameObject* Box(const glm::vec3& position, const glm::vec3& size,
                            std::shared_ptr<platform::Material> material) {
    auto* go = platform::GameObject::Create("Box");
    go->transform()->SetPosition(position);
    go->AddComponent<platform::MeshFilter>()->SetSharedMesh(platform::Mesh::CreateBox(size));
    go->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(std::move(material));
    return go;
  }

  // Renders one frame and reads it back.
  std::shared_ptr<platform::Texture> Frame() {
    app->Frame();
    return render->ReadPixels();
  }

  static glm::ivec2 At(const glm::vec3& screenPoint) {
    return {static_cast<int>(screenPoint.x), static_cast<int>(screenPoint.y)};
  }

  std::shared_ptr<platform::Window> window;
  std::unique_ptr<platform::Application> app;
  platform::RenderSystem* render = nullptr;
  platform::Camera* camera = nullptr;
};
