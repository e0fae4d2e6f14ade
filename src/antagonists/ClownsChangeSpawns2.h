#pragma once
// A spawn-switch zone: a trigger volume that remembers whether the player stands inside it. When
// the player is revived, the villain reads the flag and moves to its `ReviveSpawn2` (fourth of the
// four zones it checks), then clears it.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class ClownsChangeSpawns2 : public Component {
public:
    // True while the player is inside (from entry to exit), unless a revive has cleared it.
    bool SecndSpawns = false;

    // The zone of this class that the villain reads; the last one created wins.
    static inline Ref<ClownsChangeSpawns2> instance{"ClownsChangeSpawns2.instance"};

    // Second phase: publishes the zone.
    void Start() override;
    // Only the object tagged "Player" sets or clears the flag.
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace dh
