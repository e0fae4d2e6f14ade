#pragma once
// The countdown of levels 5 and 12: whole seconds that fall only while the dance music (level 5)
// or the horn (level 12) is on, shown on screen; at 0 it shows the level's designated point, in
// level 5 sets the villain chasing, and opens the dialogue with the third text.
//
// The countdown's object starts inactive; the end of the story cut scene activates it, and that
// first activation starts the count.

#include <cstdint>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class Timers : public Component {
    DH_TABLE_FRIEND(Timers);

public:
    // Shows the remaining seconds.
    Ref<Text> Timess;
    // Remaining seconds; the designer may start from another value.
    int32_t timess = 120;

private:
    // 1 until the expiry step has run, then 2.
    int32_t num = 1;

public:
    Ref<GameObject> Level5SpecificPoint;
    Ref<GameObject> Level12SpecificPoint;
    // The dancing clown of level 5, with an animator that has "Dance" and "run".
    Ref<GameObject> Clown;
    Ref<GameObject> DanceMusic;
    Ref<GameObject> GameMusic;

    // Second phase: starts LooseTime.
    void Start() override;
    // The display, then (at 0 or below) the expiry step once and the end of the count. It runs
    // before the routines of the frame, so the expiry follows in the frame after the count
    // reaches 0.
    void Update() override;

    // Once a second of scaled time: counts down while the music or the horn is on, unless the
    // revive was refused.
    Routine LooseTime();

private:
    void Expire();
};

}  // namespace dh
