#pragma once

// Registers the spine's component types and assets with the content loader.
void RegisterCoreTypes();
