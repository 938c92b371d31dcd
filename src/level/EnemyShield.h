#pragma once

#include "platform/core/Component.h"

// Marks an enemy's shield in content; blocking is decided by the part's "EnemyShield" tag.
class EnemyShield final : public platform::Component {};
