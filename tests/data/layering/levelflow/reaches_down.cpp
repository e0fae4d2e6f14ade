#include "engine/physics_bullet.h"
#include "platform/core.h"
