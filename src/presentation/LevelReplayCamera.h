#pragma once

#include "platform/core/Component.h"

// Marks a replay camera of a level template.
class LevelReplayCamera final : public platform::Component {};
