// Finish and death zones: only the player counts, and the first outcome stands.

#include <string>
#include <vector>

#include "levelflow/gameover.h"
#include "levelflow/levelComp.h"
#include "levelflow_world.h"
#include "platform/physics.h"

namespace dh {
namespace {

using test::LevelWorld;

// Non-owning handles to components in the world, valid only while the LevelWorld passed to
// AddZones lives.
struct Zones {
    levelComp* finish;
    gameover* death;
    Collider* player;
    Collider* crate;
};

// Adds both trigger volumes and two solid bodies to a built world. Everything new stays at its
// default position, so a test that lets physics run must first move the parts apart.
Zones AddZones(LevelWorld& lw) {
    Zones z;
    GameObject& finish = lw.w.Object("Finish");
    finish.AddComponent<BoxCollider>().isTrigger = true;
    z.finish = &finish.AddComponent<levelComp>();
    GameObject& pond = lw.w.Object("Pond");
    pond.AddComponent<BoxCollider>().isTrigger = true;
    z.death = &pond.AddComponent<gameover>();
    z.player = &lw.g.player->AddComponent<BoxCollider>();
    GameObject& crate = lw.w.Object("Crate");
    crate.SetTag("Crate");
    z.crate = &crate.AddComponent<BoxCollider>();
    return z;
}

// Calls the trigger handlers directly, so each case fixes the exact order of entries without
// relying on physics.
TEST(LevelflowZones, OnlyThePlayerEndsTheLevelAndTheFirstZoneWins) {
    enum Zone { Finish, Death };
    struct Entry {
        Zone zone;
        bool player;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool completed, lost;  // the panel on show
        // Kept apart from the panels because they can differ: in "finish, then death" the late
        // death still sets isOver, yet the completion panel stays and the game-over panel never
        // shows.
        bool isOver;
    };
    const std::vector<Case> cases = {
        {"finish twice", {{Finish, true}, {Finish, true}}, true, false, false},
        {"finish, then death", {{Finish, true}, {Death, true}}, true, false, true},
        {"death, then finish", {{Death, true}, {Finish, true}}, false, true, true},
        {"something else in both", {{Finish, false}, {Death, false}}, false, false, false},
        {"something else, then the player", {{Death, false}, {Finish, true}}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, since the outcome flags and the stored score would carry
        // over.
        LevelWorld lw(3);
        Zones z = AddZones(lw);
        lw.w.Frames(1);
        // Ends the opening freeze. No frame runs after this, so the overlapping colliders add no
        // contacts of their own.
        lw.Call(*lw.g.dialogue, "offDialouge");
        for (const Entry& e : c.entries) {
            Collider& other = e.player ? *z.player : *z.crate;
            if (e.zone == Finish)
                z.finish->OnTriggerEnter(other);
            else
                z.death->OnTriggerEnter(other);
        }
        EXPECT_EQ(lw.g.pnLevelComplete->activeSelf(), c.completed);
        EXPECT_EQ(lw.g.pnGameOver->activeSelf(), c.lost);
        EXPECT_EQ(lw.w.CountLogged("Level Complete"), c.completed ? 1 : 0);
        EXPECT_EQ(lw.flag("isOver"), c.isOver);
        // The store starts without a score, so a positive value means that completing the level
        // paid out.
        EXPECT_EQ(lw.pref("score") > 0, c.completed);  // one award at most
        EXPECT_LE(lw.pref("score"), 199);
    }
}

// The same rules through real physics contacts: first while frozen, then with the player at the
// finish and the crate in the death zone, then with the player in the death zone.
TEST(LevelflowZones, WalkingIntoTheVolumesEndsTheLevelOnceTheGameRuns) {
    LevelWorld lw(3);
    Zones z = AddZones(lw);
    // The volumes and the crate are spread along z before the first frame, so nothing overlaps
    // until the test moves it.
    z.finish->transform().SetPosition({0.0f, 0.0f, 50.0f});
    z.death->transform().SetPosition({0.0f, 0.0f, -50.0f});
    // Kinematic bodies stay where the test puts them, without gravity or collisions pushing them
    // away.
    z.player->isKinematic = true;
    z.crate->isKinematic = true;
    z.crate->transform().SetPosition({0.0f, 0.0f, 100.0f});
    lw.w.Frames(1);

    // The opening dialogue has frozen the game: no physics step, so no contact yet.
    lw.g.player->transform().SetPosition({0.0f, 0.0f, 50.0f});
    // With the time scale at 0 the frames pass without a physics step, though the player already
    // stands inside the finish.
    lw.w.Frames(10);
    EXPECT_FALSE(lw.flag("isCompleted"));

    lw.Call(*lw.g.dialogue, "offDialouge");
    // The crate enters the death zone in the same frames as the player's finish, so isOver staying
    // false shows that the crate was ignored.
    z.crate->transform().SetPosition({0.0f, 0.0f, -50.0f});
    lw.w.Frames(3);
    EXPECT_TRUE(lw.flag("isCompleted"));
    EXPECT_FALSE(lw.flag("isOver"));

    // Completion freezes the game again about a second later, so this second contact has to come
    // within the few frames before that.
    lw.g.player->transform().SetPosition({0.0f, 0.0f, -50.0f});
    lw.w.Frames(3);
    EXPECT_TRUE(lw.flag("isOver"));
    EXPECT_TRUE(lw.g.pnLevelComplete->activeSelf());
    EXPECT_FALSE(lw.g.pnGameOver->activeSelf());
    EXPECT_EQ(lw.w.CountLogged("Level Complete"), 1);
    EXPECT_FALSE(lw.w.LoggedContaining("error:"));
}

}  // namespace
}  // namespace dh
