// The spawn-switch zones and the van hideout: only the player counts, a pair of zones keeps
// separate flags, the van holds the villain's distances at 0 while the player is inside (level 5
// only logs), and leaving it sets the hunt.

#include <string>
#include <vector>

#include "antagonists/ClownsChangeSpawns.h"
#include "antagonists/ClownsChangeSpawns3.h"
#include "interaction/CheckPlayerInVan.h"
#include "villain_world.h"

namespace dh {
namespace {

using test::LevelWorld;

// Both pointers refer to components held by objects of the LevelWorld, so a Bodies must not be
// used after its world is gone.
struct Bodies {
    Collider* player;
    Collider* crate;
};

// The capsule goes on the level's own player object, so moving b.player's transform moves the
// player itself. The crate is the counterexample: a collider with another tag, which the zones and
// the van must ignore. Both are kinematic, so they stay where a test puts them.
Bodies AddBodies(LevelWorld& lw) {
    Bodies b;
    CapsuleCollider& player = lw.g.player->AddComponent<CapsuleCollider>();
    player.isKinematic = true;
    b.player = &player;
    GameObject& crate = lw.w.Object("Crate");
    crate.SetTag("Crate");
    BoxCollider& box = crate.AddComponent<BoxCollider>();
    box.isKinematic = true;
    b.crate = &box;
    return b;
}

TEST(VillainZones, OnlyThePlayerSetsAndClearsAFlagAndEachZoneKeepsItsOwn) {
    LevelWorld lw(10);
    Bodies b = AddBodies(lw);
    // Both zones cover the same place, so the player can be in the two at once and a flag shared
    // between them would show.
    auto& first = test::Zone(lw.engine(), "ZoneA", {0, 0, 0}, {2, 2, 2}).AddComponent<ClownsChangeSpawns>();
    auto& third = test::Zone(lw.engine(), "ZoneB", {0, 0, 0}, {2, 2, 2}).AddComponent<ClownsChangeSpawns3>();
    lw.w.Frames(1);
    EXPECT_EQ(ClownsChangeSpawns::instance.get(), &first);
    EXPECT_EQ(ClownsChangeSpawns3::instance.get(), &third);

    first.OnTriggerEnter(*b.crate);
    EXPECT_FALSE(first.OneSpawns);
    first.OnTriggerEnter(*b.player);
    third.OnTriggerEnter(*b.player);
    EXPECT_TRUE(first.OneSpawns);
    // The crate leaves while the flag is true; with the flag still false, this check could not
    // tell an ignored exit from a handled one.
    first.OnTriggerExit(*b.crate);
    EXPECT_TRUE(first.OneSpawns);
    third.OnTriggerExit(*b.player);  // leaving one of the pair that share a spawn
    EXPECT_FALSE(third.OneSpawns);
    EXPECT_TRUE(first.OneSpawns);

    // A second zone of a class takes the slot.
    auto& later = test::Zone(lw.engine(), "ZoneC", {9, 0, 0}, {2, 2, 2}).AddComponent<ClownsChangeSpawns>();
    lw.w.Frames(1);
    EXPECT_EQ(ClownsChangeSpawns::instance.get(), &later);
}

// Here the handlers are not called directly: the player is moved and frames are run, so entry and
// exit have to come from the physics step. The player goes from z -10 to the zone's centre and
// then to z 10.
TEST(VillainZones, WalkingThroughAZoneOnTheIgnoreRayLayerSetsThenClearsTheFlag) {
    LevelWorld lw(10);
    Bodies b = AddBodies(lw);
    test::PlacePlayerSpawn(lw, 10, {0, 1, -10});
    auto& zone = test::Zone(lw.engine(), "Zone", {0, 1, 0}, {4, 2, 4}).AddComponent<ClownsChangeSpawns>();
    test::StartLevel(lw);
    b.player->transform().SetPosition({0, 1, 0});
    lw.w.Frames(3);
    EXPECT_TRUE(zone.OneSpawns);
    // Hiding the struck player is no exit.
    lw.g.player->SetActive(false);
    lw.w.Frames(3);
    EXPECT_TRUE(zone.OneSpawns);
    lw.g.player->SetActive(true);  // back in the world, inside: a new entry
    lw.w.Frames(3);
    EXPECT_TRUE(zone.OneSpawns);
    b.player->transform().SetPosition({0, 1, 10});
    lw.w.Frames(3);
    EXPECT_FALSE(zone.OneSpawns);
}

// Each case gets a fresh world and one direct handler call. For example, "leave" on level 12 takes
// run speed from 1 to 4, both chase distances from 7 to 30 and attack distance from 1.5 to 2,
// while the same call on level 5 adds the line "Level5" and changes none of them.
TEST(VillainVan, HandlersLogAndRetuneTheVillainOutsideLevelFive) {
    enum Handler { Enter, Stay, Exit };
    struct Case {
        const char* name;
        Handler handler;
        int level;
        // False passes the crate to the handler instead of the player; such cases expect no log
        // line and unchanged values.
        bool player;
        std::vector<std::string> lines;
        float run, chase, current, attack;  // the villain afterwards
    };
    // Before each call: run 1, chase 7, current 7, attack 1.5.
    const std::vector<Case> cases = {
        {"enter", Enter, 11, true, {"PlayerinCar"}, 1, 0, 0, 0},
        {"stay", Stay, 11, true, {"PlayerinCarssss"}, 1, 0, 0, 0},
        {"leave", Exit, 12, true, {"PlayeroutsideCar"}, 4, 30, 30, 2},
        {"enter, level 5", Enter, 5, true, {"PlayerinCar", "Level5"}, 1, 7, 7, 1.5f},
        {"stay, level 5", Stay, 5, true, {"PlayerinCarssss", "Level5"}, 1, 7, 7, 1.5f},
        {"leave, level 5", Exit, 5, true, {"PlayeroutsideCar", "Level5"}, 1, 7, 7, 1.5f},
        {"something else enters", Enter, 11, false, {}, 1, 7, 7, 1.5f},
        {"something else leaves", Exit, 11, false, {}, 1, 7, 7, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelWorld lw(c.level);
        Bodies b = AddBodies(lw);
        auto& van = test::Zone(lw.engine(), "Van", {0, 0, 30}, {3, 2, 5}).AddComponent<CheckPlayerInVan>();
        lw.w.Frames(1);
        // The villain is set up after the first frame, so nothing that frame writes can alter the
        // starting values.
        BearController& bear = *lw.g.bear;
        bear.runSpeed = 1;
        bear.chase_Distance = 7;
        bear.current_Chase_Distance = 7;
        bear.attack_Distance = 1.5f;
        // The log already holds whatever setup and the first frame wrote. Remembering its size
        // lets the comparison below cover exactly the handler's own lines, in order, so an extra
        // line fails too.
        const std::size_t logStart = lw.w.log().size();
        Collider& other = c.player ? *b.player : *b.crate;
        if (c.handler == Enter) van.OnTriggerEnter(other);
        if (c.handler == Stay) van.OnTriggerStay(other);
        if (c.handler == Exit) van.OnTriggerExit(other);
        const std::vector<std::string> lines(lw.w.log().begin() + static_cast<long>(logStart),
                                             lw.w.log().end());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(bear.runSpeed, c.run);
        EXPECT_EQ(bear.chase_Distance, c.chase);
        EXPECT_EQ(bear.current_Chase_Distance, c.current);
        EXPECT_EQ(bear.attack_Distance, c.attack);
    }
}

TEST(VillainVan, InsideTheVanEveryStepOverridesOtherWritersAndTheChaseEnds) {
    LevelWorld lw(11);
    Bodies b = AddBodies(lw);
    test::Zone(lw.engine(), "Van", {0, 1, 0}, {3, 2, 5}).AddComponent<CheckPlayerInVan>();
    lw.g.bear->transform().SetPosition({0, 1, -6});
    test::PlacePlayerSpawn(lw, 11, {0, 1, -4});
    test::StartLevel(lw);
    lw.w.Frames(1);
    // The chase must be running first, otherwise finding PATROL later would not show that the van
    // ended it.
    ASSERT_EQ(lw.g.bear->enemyState, BearStt::CHASE);  // the player is 2 m from the villain

    b.player->transform().SetPosition({0, 1, 0});
    lw.w.Frames(3);
    EXPECT_TRUE(lw.w.Logged("PlayerinCar"));
    EXPECT_EQ(lw.g.bear->enemyState, BearStt::PATROL);
    EXPECT_EQ(lw.g.bear->attack_Distance, 0.0f);

    lw.g.bear->chase_Distance = 30;  // as the horn would write it
    lw.g.bear->current_Chase_Distance = 30;
    // The player has not moved, so entering cannot happen again; the distances can only return to
    // 0 through the stay handler, which repeats while the player is inside.
    lw.w.Frames(3);
    EXPECT_TRUE(lw.w.Logged("PlayerinCarssss"));
    EXPECT_EQ(lw.g.bear->chase_Distance, 0.0f);
    EXPECT_EQ(lw.g.bear->current_Chase_Distance, 0.0f);
    EXPECT_EQ(lw.g.bear->enemyState, BearStt::PATROL);

    b.player->transform().SetPosition({0, 1, 20});
    lw.w.Frames(3);
    EXPECT_TRUE(lw.w.Logged("PlayeroutsideCar"));
    EXPECT_EQ(lw.g.bear->runSpeed, 4.0f);
    EXPECT_EQ(lw.g.bear->chase_Distance, 30.0f);
    EXPECT_EQ(lw.g.bear->attack_Distance, 2.0f);
    EXPECT_EQ(lw.g.bear->enemyState, BearStt::CHASE);  // 26 m away: within the hunt's 30
    EXPECT_FALSE(lw.w.LoggedContaining("error:"));
}

// The line is expected in the log even though the call throws, which fixes the order: log first,
// then reach for the villain. Level 11 is used because on level 5 the handler leaves the villain's
// values alone.
TEST(VillainVan, WithoutAVillainTheHandlerEndsAfterItsLine) {
    LevelWorld lw(11);
    Bodies b = AddBodies(lw);
    auto& van = test::Zone(lw.engine(), "Van", {0, 0, 30}, {3, 2, 5}).AddComponent<CheckPlayerInVan>();
    lw.w.Frames(1);
    lw.w->Destroy(lw.g.bear->gameObject());
    lw.w.Frames(1);
    EXPECT_THROW(van.OnTriggerExit(*b.player), MissingReference);
    EXPECT_TRUE(lw.w.Logged("PlayeroutsideCar"));
}

}  // namespace
}  // namespace dh
