#pragma once
// Our stand-ins for the two ad networks and the remote settings service (platform/ads.h). The
// engine makes them on first use of Engine::ads(), with content/config/ads.json and
// content/config/remote.json when the content folder has them (a bad file is reported in the log
// and the built-in settings stay: a broken ad setting never stops the game).

#include <memory>

#include "platform/ads.h"

namespace dh {

class Engine;

std::unique_ptr<AdServices> MakeStandInAds(Engine& engine);

}  // namespace dh
