#pragma once

// Registers the leaf's enumeration names and assets with the content loader.
void RegisterCoreTypes();
