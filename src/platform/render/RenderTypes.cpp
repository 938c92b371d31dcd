#include "platform/render/RenderTypes.h"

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

void RegisterRenderTypes() {
  RegisterEnumNames<CameraClearFlags>({{"SolidColor", CameraClearFlags::SolidColor},
                                       {"Depth", CameraClearFlags::Depth},
                                       {"Nothing", CameraClearFlags::Nothing}});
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

  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<Light>("Light");
  ComponentRegistry::Register<MeshFilter>("MeshFilter");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  ComponentRegistry::Register<TrailRenderer>("TrailRenderer");
  ComponentRegistry::Register<LineRenderer>("LineRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem");

  Resources::RegisterJsonType("Material", [](const Json& json, const ContentLocation& where) -> AssetPtr {
    return Material::FromJson(json, where.file);
  });
  Resources::RegisterJsonType("RenderQuality",
                              [](const Json& json, const ContentLocation& where) -> AssetPtr {
                                return RenderQuality::FromJson(json, where.file);
                              });
  Resources::RegisterFileLoader(".png",
                                [](const std::filesystem::path& file, const std::string& path) -> AssetPtr {
                                  std::string error;
                                  auto texture = Texture::LoadFile(file, error);
                                  if (!texture) throw ContentError(path + ".png", "", error);
                                  return texture;
                                });

  Resources::RegisterProvider("Meshes/Cube", [] { return Mesh::CreateBox(); });
  Resources::RegisterProvider("Meshes/Sphere", [] { return Mesh::CreateSphere(); });
  Resources::RegisterProvider("Meshes/Capsule", [] { return Mesh::CreateCapsule(); });
  Resources::RegisterProvider("Meshes/Cylinder", [] { return Mesh::CreateCylinder(); });
  Resources::RegisterProvider("Meshes/Plane", [] { return Mesh::CreatePlane(); });
}

}  // namespace platform
