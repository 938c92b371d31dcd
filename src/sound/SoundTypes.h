#pragma once

// Registers the sound folder's component types with the content loader.
void RegisterSoundTypes();
