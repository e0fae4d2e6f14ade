// Level set-up: which root is switched on, where the player stands, level 1's first hint, the
// test switch, and stored level numbers outside the level arrays.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "levelflow_world.h"

namespace dh {
namespace {

using test::LevelWorld;
using test::SpawnPosition;
using test::SpawnRotation;

// Gives the zero-based indexes of the level roots whose own switch is on, in ascending order.
// Level 3 alone gives {2}, and no active root gives an empty list, so comparing the whole list
// also catches a root switched on by mistake.
std::vector<int> ActiveRoots(const test::Gameplay& g) {
    std::vector<int> out;
    for (std::size_t i = 0; i < g.roots.size(); ++i)
        if (g.roots[i]->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
}

// Counts the log lines that begin with "error:". Searching backwards from position 0 can match
// only at the start, so the word further along a line does not count.
int ErrorLines(LevelWorld& lw) {
    const auto& l = lw.w.log();
    return static_cast<int>(
        std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("error:", 0) == 0; }));
}

// Compares with the marker that BuildGameplay placed: for level 3 that is (30, 0, -3), turned 60
// degrees about y. The tolerances absorb float rounding.
void ExpectAtSpawn(const GameObject& player, int level) {
    const Vec3 p = player.transform().position();
    const Vec3 want = SpawnPosition(level);
    EXPECT_NEAR(p.x, want.x, 1e-4);
    EXPECT_NEAR(p.y, want.y, 1e-4);
    EXPECT_NEAR(p.z, want.z, 1e-4);
    // |dot| of unit quaternions is 1 for the same rotation (q and -q alike).
    EXPECT_NEAR(std::abs(glm::dot(player.transform().rotation(), SpawnRotation(level))), 1.0f, 1e-5f);
}

TEST(LevelflowSetup, TheStoredLevelsRootIsSwitchedOnAndThePlayerPlacedAtItsSpawn) {
    LevelWorld lw(3);
    lw.w.Frames(1);
    EXPECT_EQ(ActiveRoots(lw.g), std::vector<int>{2});
    ExpectAtSpawn(*lw.g.player, 3);
    EXPECT_EQ(lw.w.log().front(), "level 3");
    // This is stage0 of level 1's footstep hint, reached through Level1 and FootSteps_Level1. It
    // must stay off for every other level.
    EXPECT_FALSE(lw.g.roots[0]->child(0).child(0).activeSelf());
    EXPECT_EQ(test::FieldOf<int32_t>(*lw.g.lm, "curLevel"), 3);
    EXPECT_EQ(ErrorLines(lw), 0);
}

TEST(LevelflowSetup, LevelOneShowsTheFirstStageOfItsFootstepHint) {
    LevelWorld lw(1);
    lw.w.Frames(1);
    EXPECT_EQ(ActiveRoots(lw.g), std::vector<int>{0});
    GameObject& hint = *lw.g.gm->FootSteps_Level1;
    // activeInHierarchy needs the stage and all its parents on, so this also proves that level 1's
    // root and the hint itself are active.
    EXPECT_TRUE(hint.child(0).activeInHierarchy());
    EXPECT_FALSE(hint.child(1).activeSelf());
    EXPECT_TRUE(lw.w.Logged("level 1"));
    EXPECT_EQ(ErrorLines(lw), 0);
}

// The record starts at level 2 and the switch asks for 4, so each 4 below can only come from the
// switch. Both fields are set before the first frame, which is when the set-up reads them.
TEST(LevelflowSetup, TheTestSwitchPlaysItsLevelAndStoresIt) {
    LevelWorld lw(2);
    lw.g.lm->testLevel = true;
    lw.g.lm->testLevelNum = 4;
    lw.w.Frames(1);
    EXPECT_EQ(ActiveRoots(lw.g), std::vector<int>{3});
    ExpectAtSpawn(*lw.g.player, 4);
    EXPECT_EQ(lw.keeper.record->Level(), 4);
    EXPECT_EQ(lw.pref("level"), 4);
    // Filling the store beforehand writes keys without committing, so a count of one or more comes
    // from the run itself.
    EXPECT_GE(lw.store->commits, 1);
    EXPECT_TRUE(lw.w.Logged("level 4"));
}

// Two separate ways to skip the placement. Neither may stop the level root from being switched on
// or log an error.
TEST(LevelflowSetup, ThePlayerStaysPutWithoutRespawnOrWithoutAPlayer) {
    for (const bool unsetPlayer : {false, true}) {
        SCOPED_TRACE(unsetPlayer ? "Player unset" : "respawnPlayer false");
        LevelWorld lw(3);
        // Far from level 3's spawn at (30, 0, -3), so an unwanted move would show.
        lw.g.player->transform().SetPosition({1.0f, 2.0f, 3.0f});
        if (unsetPlayer)
            lw.g.lm->Player = nullptr;
        else
            lw.g.lm->respawnPlayer = false;
        lw.w.Frames(1);
        EXPECT_EQ(lw.g.player->transform().position(), Vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(ActiveRoots(lw.g), std::vector<int>{2});
        EXPECT_EQ(ErrorLines(lw), 0);
    }
}

// With respawn on, playerSpawns is read before Levels, so it is the array named in the error; with
// respawn off, Levels is read first. Either way the set-up must stop before it changes anything in
// the scene.
TEST(LevelflowSetup, ALevelNumberOutsideTheArraysStopsAtTheFirstArrayRead) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t stored;
        bool respawn;
        bool viaTestSwitch;
        const char* array;  // the first array read
        const char* index;  // shown in full: level - 1 must not wrap round
    };
    // Fifteen levels give valid indexes 0 to 14, so level 16 is the first one past the end. For
    // kMin, level - 1 is -2147483649, which does not fit in 32 bits and has to be worked out in a
    // wider type.
    const std::vector<Case> cases = {
        {0, true, false, "playerSpawns", "-1"},
        {-1, true, false, "playerSpawns", "-2"},
        {kMin, true, false, "playerSpawns", "-2147483649"},
        {16, true, false, "playerSpawns", "15"},
        {0, false, false, "Levels", "-1"},
        {kMin, false, false, "Levels", "-2147483649"},
        {16, false, false, "Levels", "15"},
        {0, true, true, "playerSpawns", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.stored) + (c.respawn ? " with respawn" : "") +
                     (c.viaTestSwitch ? " from the test switch" : ""));
        // For the test switch the record starts at a valid 2, so the bad number can only arrive
        // through testLevelNum.
        LevelWorld lw(c.viaTestSwitch ? 2 : c.stored);
        lw.g.lm->respawnPlayer = c.respawn;
        if (c.viaTestSwitch) {
            lw.g.lm->testLevel = true;
            lw.g.lm->testLevelNum = c.stored;
        }
        // Spawn x positions are multiples of 10, so no spawn matches this point.
        const Vec3 before{7.0f, 0.0f, 7.0f};
        lw.g.player->transform().SetPosition(before);
        lw.w.Frames(1);

        EXPECT_TRUE(ActiveRoots(lw.g).empty());
        EXPECT_EQ(lw.g.player->transform().position(), before);
        // The set-up stops before its "level N" line. The match is case-sensitive, so LevelManager
        // in the error text does not trip it.
        EXPECT_FALSE(lw.w.LoggedContaining("level "));
        EXPECT_FALSE(lw.g.roots[0]->child(0).child(0).activeSelf());
        // Exactly one: the first bad read ends Start, so the other array never adds a second
        // error.
        EXPECT_EQ(ErrorLines(lw), 1);
        EXPECT_TRUE(lw.w.LoggedContaining(std::string("error: index ") + c.index + " is outside " + c.array +
                                          " (15 elements) (LevelManager.Start on GamePlay/LevelManager)"))
            << lw.w.log().front();
        // The record keeps the number unchanged (the test switch stores it before the set-up stops).
        EXPECT_EQ(lw.keeper.record->Level(), c.stored);
    }
}

}  // namespace
}  // namespace dh
