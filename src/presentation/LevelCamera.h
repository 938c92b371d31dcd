#pragma once

#include "platform/core/Component.h"

// Marks a play camera of a level template.
class LevelCamera final : public platform::Component {};
