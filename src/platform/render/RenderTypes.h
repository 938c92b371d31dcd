#pragma once

namespace platform {

// Makes the render components, enumerations and assets known to content, whether or not anything is
// drawn: components "Camera", "Light", "MeshFilter", "MeshRenderer", "SkinnedMeshRenderer",
// "TrailRenderer", "LineRenderer", "ParticleSystem"; JSON assets "Material" and "RenderQuality"; ".png"
// files as textures; the procedural meshes "Meshes/Cube", "Meshes/Sphere", "Meshes/Capsule",
// "Meshes/Cylinder" and "Meshes/Plane" (unit shapes: 1 m cube, 0.5 m radius, 2 m tall, 10 m plane); the
// particle texture "Render/Textures/SoftCircle".
void RegisterRenderTypes();

}  // namespace platform
