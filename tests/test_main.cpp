// The suite's main: every class and script command is registered once, as the game's main does,
// before any test reads a scene or a script.

#include <gtest/gtest.h>

#include "app/commands/commands.h"
#include "app/game_classes.h"
#include "engine/engine_classes.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    dh::RegisterEngineClasses();
    dh::RegisterGameClasses();
    dh::commands::RegisterAll();
    return RUN_ALL_TESTS();
}
