#pragma once

// Registers the component types of level play (controller, fighter, handles, enemies, trails) and the
// level's timeline entry points with the content loader.
void RegisterLevelTypes();
