#include "level/Debris.h"
