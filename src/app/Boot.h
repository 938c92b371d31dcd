#pragma once

#include "app/AppOptions.h"

// Sets up the engine, installs every module, loads the boot scene and runs the frame loop.
// Returns the process exit status (0, or 1 with the reason logged).
int RunGame(const AppOptions& options);
