#pragma once
// The level's villain.
//
// Minimal: only the slot and the revive panel's three operations (revive, refusal and the caged
// sequence) are here; patrol, chase, attack and the strike come with the villain/ads work, which
// replaces this file.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class BearController : public Component {
    DH_TABLE_FRIEND(BearController);

public:
    // Staged object of the player locked in a cage, shown 3.5 s after the refusal.
    Ref<GameObject> CagePlayer;
    // Hidden at the moment the cage is shown.
    Ref<GameObject> Fridge;
    Ref<GameObject> ScarySound;
    Ref<GameObject> RevieThePlayerPanel;
    // Shown again on revive.
    Ref<GameObject> PlayerController;
    Ref<GameObject> AttackCamera;
    // Level 12's horn, silenced at the refusal.
    Ref<GameObject> HornSound;

private:
    bool isRewardPanelOn = false;
    bool isclownlevel4soundoff = false;

public:
    // The villain of the running scene, published at the first phase.
    static inline Ref<BearController> instance{"BearController.instance"};

    void Awake() override;

    // Stores 1 under "Rrevive"; nothing reads it back.
    void ReviveThePlayer();
    // The refusal: time runs again, the panel closes, and 6.5 s later the level is lost.
    void EscapeNow();
    // The revive: time runs again, the player is shown, the panel and attack camera close.
    void ReviveThePlayer1();

    Routine PlayerinCage();
    Routine GameOve();
};

}  // namespace dh
