#pragma once
// Level set-up: when the gameplay scene starts, activates the root of the level this run plays,
// places the player at its spawn and shows level 1's first footstep hint.

#include <cstdint>

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class LevelManager : public Component {
    DH_TABLE_FRIEND(LevelManager);

public:
    // Element L - 1 is the root of level L (inactive in the scene); the length is the number of
    // levels.
    Array<Ref<GameObject>> Levels;
    Ref<GameObject> Player;
    bool respawnPlayer = false;
    // Element L - 1 is the spawn marker of level L (position and rotation are used).
    Array<Ref<GameObject>> playerSpawns;

private:
    int32_t curLevel = 0;

public:
    // Test switch: play testLevelNum instead of the stored level, and store it.
    bool testLevel = false;
    int32_t testLevelNum = 1;

    // Second phase, after GameManager's (it reads GameManager.instance). A level number outside
    // the arrays stops the set-up at the first array read, before any root is activated.
    void Start() override;
};

}  // namespace dh
