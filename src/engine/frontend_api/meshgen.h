#pragma once
// The prop models and posed figures, for a renderer (see engine/meshgen.h).
#include "engine/meshgen.h"
