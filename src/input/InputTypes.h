#pragma once

// Registers the game's input component types with the content loader.
void RegisterInputTypes();
