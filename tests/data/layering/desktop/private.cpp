#include "engine/frontend_api/ui_layout.h"
#include "engine/navigation_scene.h"
