// Level set-up.

#include "levelflow/LevelManager.h"

#include <string>

#include "levelflow/GameManager.h"
#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Settles the level number, from the test switch or the stored record, and turns it into the
// player's starting pose and one activated level root. The number counts from 1, so level 3 uses
// the third entry of each array.
DH_COMPONENT(LevelManager) {
    // After GameManager (-100), which publishes the slot this set-up reads.
    c.Order(-50);
    c.Field("Levels", &LevelManager::Levels);
    c.Field("Player", &LevelManager::Player);
    c.Field("respawnPlayer", &LevelManager::respawnPlayer);
    c.Field("playerSpawns", &LevelManager::playerSpawns);
    c.Field("curLevel", &LevelManager::curLevel);
    c.Field("testLevel", &LevelManager::testLevel);
    c.Field("testLevelNum", &LevelManager::testLevelNum);
}

void LevelManager::Start() {
    Preferences& record = *Preferences::Instance;
    if (testLevel) {
        curLevel = testLevelNum;
        // SetLevel saves at once, so the test level stays the stored level after the run. It also
        // keeps the record equal to curLevel, which the log line and the hint check below rely on.
        record.SetLevel(testLevelNum);
    } else {
        curLevel = record.Level();
    }

    if (Player.IsSet() && respawnPlayer) {
        // level() checks the range (0, negatives, past the end) before anything moves.
        const Transform& spawn = playerSpawns.level(curLevel)->transform();
        Player->transform().SetPosition(spawn.position());
        Player->transform().SetRotation(spawn.rotation());
    }

    Levels.level(curLevel)->SetActive(true);
    engine().log().Write("level " + std::to_string(record.Level()));

    if (record.Level() == 1) GameManager::instance->FootSteps_Level1->child(0).SetActive(true);
}

}  // namespace dh
