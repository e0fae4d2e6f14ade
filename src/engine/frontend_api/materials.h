#pragma once
// The surfaces' names and generated textures, for a renderer (see engine/materials.h).
#include "engine/materials.h"
