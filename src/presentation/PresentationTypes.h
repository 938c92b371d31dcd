#pragma once

// Registers the presentation layer's component types (screens, cameras, the development panel) with the
// content loader, and the ones timelines may drive with the timeline targets.
void RegisterPresentationTypes();
