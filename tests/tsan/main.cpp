// The thread-sanitized ad tests' main: they build the engine and the ad classes only.

#include <gtest/gtest.h>

#include "app/game_classes.h"
#include "engine/engine_classes.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    dh::RegisterEngineClasses();
    dh::RegisterGameClasses();  // here the ad classes alone
    return RUN_ALL_TESTS();
}
