#pragma once
// The loading screen: runs time again and loads "GamePlay" in the background; the engine switches
// to it as soon as the load completes.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class LoadingScene : public Component {
public:
    // Second phase: time scale 1 first (it is entered from frozen panels), then the load, then the
    // loading screen's ads.
    void Start() override;

    // Requests the background load and polls it once per frame until it is done.
    Routine LoadYourAsyncScene();
};

}  // namespace dh
