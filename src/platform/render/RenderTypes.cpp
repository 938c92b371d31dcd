/*
 * Ties the names used in content to the engine's render types: enumeration values, components,
 * JSON assets, image files and built-in resources. It is one function that fills the shared
 * registries and keeps no state of its own. It has to run before content using these names is
 * read.
 */
#include "platform/render/RenderTypes.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/Texture.h"
#include "platform/render/TrailRenderer.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Resources.h"

namespace platform {

// The strings are part of the content format, so changing one breaks the content that uses it,
// while the C++ names beside them can change freely.
void RegisterRenderTypes() {
  RegisterEnumNames<CameraClearFlags>({{"SolidColor", CameraClearFlags::SolidColor},
                                       {"Depth", CameraClearFlags::Depth},
                                       {"Nothing", CameraClearFlags::Nothing},
                                       {"Skybox", CameraClearFlags::Skybox}});
  RegisterEnumNames<LightShadows>(
      {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
  RegisterEnumNames<RenderMode>({{"Opaque", RenderMode::Opaque},
                                 {"Transparent", RenderMode::Transparent},
                                 {"Additive", RenderMode::Additive}});
  RegisterEnumNames<LineTextureMode>(
      {{"Stretch", LineTextureMode::Stretch}, {"Tile", LineTextureMode::Tile}});
  RegisterEnumNames<ParticleShape>({{"Point", ParticleShape::Point},
                                    {"Sphere", ParticleShape::Sphere},
                                    {"Hemisphere", ParticleShape::Hemisphere},
                                    {"Cone", ParticleShape::Cone}});
  RegisterEnumNames<ParticleSimulationSpace>(
      {{"World", ParticleSimulationSpace::World}, {"Local", ParticleSimulationSpace::Local}});
  RegisterEnumNames<ParticleStopAction>({{"None", ParticleStopAction::None},
                                         {"Disable", ParticleStopAction::Disable},
                                         {"Destroy", ParticleStopAction::Destroy}});

  // Renderer and RibbonRenderer are absent because they are abstract and cannot be created from
  // content.
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<Light>("Light");
  ComponentRegistry::Register<MeshFilter>("MeshFilter");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  ComponentRegistry::Register<TrailRenderer>("TrailRenderer");
  ComponentRegistry::Register<LineRenderer>("LineRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem");

  // The file is passed along with the JSON so that the material knows where it was read from.
  Resources::RegisterJsonType("Material", [](const Json& json, const ContentLocation& where) -> AssetPtr {
    return Material::FromJson(json, where.file);
  });
  Resources::RegisterJsonType("RenderQuality",
                              [](const Json& json, const ContentLocation& where) -> AssetPtr {
                                return RenderQuality::FromJson(json, where.file);
                              });
  Resources::RegisterFileLoader(".png",
                                [](const std::filesystem::path& file, const std::string& path) -> AssetPtr {
                                  // LoadFile reports failure by a null texture and a message. This
                                  // turns it into a ContentError, and puts back the extension that
                                  // the resource path lacks, so that the message names the real
                                  // file.
                                  std::string error;
                                  auto texture = Texture::LoadFile(file, error);
                                  if (!texture) throw ContentError(path + ".png", "", error);
                                  return texture;
                                });

  // A round dot fading to its rim, for particles.
  Resources::RegisterProvider("Render/Textures/SoftCircle", [] {
    constexpr int kSize = 64;
    auto texture = std::make_shared<Texture>(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Samples at pixel centres and maps them to -1..1, which keeps the dot symmetric: x = 0
        // gives -0.984375 and x = 63 gives 0.984375. No pixel falls exactly on the middle.
        const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.f - 1.f;
        const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.f - 1.f;
        // Distance from the middle turned into 1 at the centre and 0 at the rim. The corners lie
        // about 1.39 away and would go negative without the clamp.
        const float fall = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
        // Squaring makes the fade gentle near the rim: halfway out, 0.5 becomes 0.25 and alpha 64.
        // The innermost pixels reach 244, not 255. Colour stays white even where alpha is 0, so
        // filtering brings no dark fringe and a tint shows unchanged.
        texture->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(255.f * fall * fall))});
      }
    }
    // With repeat, filtering at one edge would mix in texels from the opposite edge.
    texture->SetWrapMode(TextureWrapMode::Clamp);
    return texture;
  });
  // Each shape is built when its provider runs, so registering it makes no geometry.
  Resources::RegisterProvider("Meshes/Cube", [] { return Mesh::CreateBox(); });
  Resources::RegisterProvider("Meshes/Sphere", [] { return Mesh::CreateSphere(); });
  Resources::RegisterProvider("Meshes/Capsule", [] { return Mesh::CreateCapsule(); });
  Resources::RegisterProvider("Meshes/Cylinder", [] { return Mesh::CreateCylinder(); });
  Resources::RegisterProvider("Meshes/Plane", [] { return Mesh::CreatePlane(); });
}

}  // namespace platform
