#pragma once
// The first scene: lets the first screen's ads start after 3 s and moves on to "MainMenu" after
// 10 s, whether or not an ad has shown.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class SplashScene : public Component {
public:
    // Second phase: starts lateStart and schedules ShowNecessary 3 s later (scaled time).
    void Start() override;

    // Places the first screen's banner and big banner.
    void ShowNecessary();

    Routine lateStart();
};

}  // namespace dh
