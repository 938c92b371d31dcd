#pragma once

namespace platform {
class Component;
}

// The look of a body that has lost: every renderer at or below `owner` takes the material
// "Materials/EnemyKilled", except skinned meshes whose material name holds "xbot@black" (the black joints
// stay black). False, with nothing painted, when the material cannot be loaded.
bool PaintKilled(platform::Component& owner);
