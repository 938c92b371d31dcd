#pragma once

#include <cstdint>

// The fighter's handles. `None` is no handle; `All` stands for several at once (every handle for trails and
// effector targets, the four limb handles when handles are shown or hidden).
enum class PlayerIkType : std::int32_t {
  None = 0,
  Head = 1,
  Body = 2,
  LeftHand = 3,
  RightHand = 4,
  LeftLeg = 5,
  RightLeg = 6,
  All = 7
};

// An enemy's weak point.
enum class EnemyWeakPointType : std::int32_t {
  None = 0,
  Head = 1,
  Body = 2,
  LeftHand = 3,
  RightHand = 4,
  LeftLeg = 5,
  RightLeg = 6,
  All = 7
};

// Names for content files.
void RegisterGameEnumNames();
