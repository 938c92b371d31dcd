#pragma once

// Registers the level's component types with the content loader, and the ones timelines may drive with
// the timeline targets.
void RegisterLevelTypes();
