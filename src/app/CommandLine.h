#pragma once

#include <string>
#include <vector>

#include "app/AppOptions.h"

// Parses the command line. On a bad flag or value, returns false with a one-line message in `error`.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& options, std::string& error);
std::string UsageText();
