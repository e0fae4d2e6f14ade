// The villain's rules, one frame or one operation at a time, on the gameplay scene without a
// navigation mesh: the state machine's distance boundaries, the strike attempt, "MusicOn", the
// strike and its revive panel, the revive spawns chosen by the zones, and the refusal's cage.

#include <string>
#include <vector>

#include "antagonists/ClownsChangeSpawns.h"
#include "antagonists/ClownsChangeSpawns1.h"
#include "antagonists/ClownsChangeSpawns2.h"
#include "antagonists/ClownsChangeSpawns3.h"
#include "villain_world.h"

namespace dh {
namespace {

using test::FieldOf;
using test::LevelWorld;
using test::Villain;

const Vec3 kVillainAt{0.0f, test::kBodyHeight, 0.0f};
const std::string kHit = "PlayerDetecccccccccccccccccc";

// A started level whose villain faces +z at the origin; the player is far away until placed.
struct Arena {
    LevelWorld lw;
    Villain v;
    BearController& bear() { return *v.bear; }

    explicit Arena(int level, std::vector<std::pair<std::string, int32_t>> keys = {})
        : lw(level, std::move(keys)) {
        v = test::RigVillain(lw, kVillainAt);
        v.anim->clips.clear();  // the rules alone: a strike only sets the trigger
        test::PlacePlayerSpawn(lw, level, {0.0f, test::kBodyHeight, 500.0f});
        test::StartLevel(lw);
    }
    // The player straight ahead of the villain at `metres`; `solid` decides whether the strike ray
    // finds the player's body there.
    void PlayerAhead(float metres, bool solid = true) {
        lw.g.player->transform().SetPosition(kVillainAt + Vec3(0.0f, 0.0f, metres));
        lw.g.player->GetComponent<CapsuleCollider>()->SetEnabled(solid);
        lw.w->physics()->SyncTransforms();
    }
    void Tune(float chase, float attack, float afterAttack) {
        bear().chase_Distance = chase;
        bear().current_Chase_Distance = chase;
        bear().attack_Distance = attack;
        bear().chase_After_Attack_Distance = afterAttack;
    }
    float patrolTimer() { return FieldOf<float>(bear(), "patrol_Timer"); }
};

TEST(VillainController, DistanceBoundariesDecideTheStateWithinOneFrame) {
    struct Case {
        const char* name;
        BearStt from;
        float metres;
        bool rayHits;
        BearStt to;
        const char* logged;  // a line the frame must write, or null
    };
    // chase 10, attack 2, attack + after-attack 4.
    const std::vector<Case> cases = {
        {"patrol, player exactly at the chase distance", BearStt::PATROL, 10.0f, true, BearStt::CHASE,
         nullptr},
        {"patrol, player just beyond it", BearStt::PATROL, 10.5f, true, BearStt::PATROL, nullptr},
        {"chase, player exactly at the chase distance", BearStt::CHASE, 10.0f, true, BearStt::CHASE, nullptr},
        {"chase, player just beyond it", BearStt::CHASE, 10.5f, true, BearStt::PATROL, nullptr},
        {"chase, player exactly at the attack distance", BearStt::CHASE, 2.0f, true, BearStt::ATTACK,
         "StartAttack"},
        {"patrol to attack in one frame", BearStt::PATROL, 2.0f, true, BearStt::ATTACK, kHit.c_str()},
        {"attack, exactly at attack + after-attack", BearStt::ATTACK, 4.0f, true, BearStt::ATTACK,
         kHit.c_str()},
        {"attack, just beyond it", BearStt::ATTACK, 4.5f, true, BearStt::CHASE, nullptr},
        {"attack, strike misses", BearStt::ATTACK, 3.0f, false, BearStt::PATROL, "NotDetected"},
        {"attack, strike misses, player beyond", BearStt::ATTACK, 4.5f, false, BearStt::CHASE, "NotDetected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a(7);
        a.Tune(10.0f, 2.0f, 2.0f);
        a.PlayerAhead(c.metres, c.rayHits);
        a.bear().enemyState = c.from;
        a.lw.w.Frames(1);
        EXPECT_EQ(a.bear().enemyState, c.to);
        if (c.logged) {
            EXPECT_TRUE(a.lw.w.Logged(c.logged));
        }
        EXPECT_FALSE(a.lw.w.LoggedContaining("error:"));
    }
}

// A retuned chase distance (a horn, the dance) is held apart from the one the villain goes back
// to: only the end of a chase, the start of an attack and a revive with the player beyond it copy
// current_Chase_Distance back into chase_Distance.
TEST(VillainController, LeavingAChaseRestoresTheChaseDistanceFromTheCurrentOne) {
    struct Case {
        const char* name;
        BearStt from;
        float metres;
        bool revive;
        BearStt to;
        float chaseAfter;
    };
    // chase 3, current 12, attack 2.
    const std::vector<Case> cases = {
        {"chase, player beyond the chase distance", BearStt::CHASE, 6.0f, false, BearStt::PATROL, 12.0f},
        {"chase, player at the attack distance", BearStt::CHASE, 1.5f, false, BearStt::ATTACK, 12.0f},
        {"chase, player still in range", BearStt::CHASE, 2.5f, false, BearStt::CHASE, 3.0f},
        {"patrol, player beyond the chase distance", BearStt::PATROL, 6.0f, false, BearStt::PATROL, 3.0f},
        {"revive, player beyond the chase distance", BearStt::ATTACK, 6.0f, true, BearStt::PATROL, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a(7);
        a.Tune(3.0f, 2.0f, 2.0f);
        a.bear().current_Chase_Distance = 12.0f;
        a.PlayerAhead(c.metres);
        a.bear().enemyState = c.from;
        if (c.revive)
            a.lw.Call(a.bear(), "ReviveThePlayer1");
        else
            a.lw.w.Frames(1);
        EXPECT_EQ(a.bear().enemyState, c.to);
        EXPECT_FLOAT_EQ(a.bear().chase_Distance, c.chaseAfter);
        EXPECT_FLOAT_EQ(a.bear().current_Chase_Distance, 12.0f);
    }
}

TEST(VillainController, AStrikeAttemptComesAtOnceThenOnlyAfterTheWait) {
    Arena a(7);
    a.PlayerAhead(1.0f);
    a.bear().enemyState = BearStt::ATTACK;
    a.lw.w.Frames(1);
    EXPECT_EQ(a.lw.w.CountLogged(kHit), 1);
    EXPECT_TRUE(a.v.anim->GetTrigger("Attack"));  // no strike clip here: the trigger stays set
    EXPECT_TRUE(a.v.agent->isStopped);
    a.lw.w.Frames(170);  // 2.83 s of attack frames
    EXPECT_EQ(a.lw.w.CountLogged(kHit), 1);
    a.lw.w.Frames(20);  // past 3 s
    EXPECT_EQ(a.lw.w.CountLogged(kHit), 2);
    EXPECT_EQ(a.bear().enemyState, BearStt::ATTACK);
}

TEST(VillainController, HeldDistancesOfZeroEndAChaseAndStartNone) {
    Arena a(11);
    a.PlayerAhead(5.0f);
    a.bear().enemyState = BearStt::CHASE;
    a.Tune(0.0f, 0.0f, 2.0f);
    a.lw.w.Frames(1);
    EXPECT_EQ(a.bear().enemyState, BearStt::PATROL);
    a.PlayerAhead(0.5f);
    a.lw.w.Frames(30);
    EXPECT_EQ(a.bear().enemyState, BearStt::PATROL);
}

TEST(VillainController, WhileMusicOnHoldsOneThePatrolStandsButForcedStatesStillRun) {
    Arena a(5, {{"MusicOn", 1}});
    EXPECT_EQ(a.lw.pref("MusicOn"), 0);  // cleared at the villain's creation
    a.PlayerAhead(5.0f);
    a.lw.w->prefs().SetInt("MusicOn", 1);
    const float timer = a.patrolTimer();
    a.lw.w.Frames(60);
    EXPECT_EQ(a.bear().enemyState, BearStt::PATROL);  // the player's distance is ignored
    EXPECT_EQ(a.patrolTimer(), timer);                // and no destination is drawn

    a.lw.Call(a.bear(), "chaseafterdance");
    EXPECT_EQ(a.bear().enemyState, BearStt::CHASE);
    a.lw.w.Frames(1);
    EXPECT_EQ(a.bear().enemyState, BearStt::CHASE);  // the chase step runs
    EXPECT_EQ(a.v.agent->speed, a.bear().runSpeed);

    a.PlayerAhead(50.0f);
    a.lw.w.Frames(1);
    EXPECT_EQ(a.bear().enemyState, BearStt::PATROL);  // a chase that ends idles again
    a.PlayerAhead(5.0f);
    a.lw.w.Frames(10);
    EXPECT_EQ(a.bear().enemyState, BearStt::PATROL);

    a.PlayerAhead(1.0f);
    a.bear().enemyState = BearStt::ATTACK;  // as NPC sight writes it
    a.lw.w.Frames(1);
    EXPECT_EQ(a.bear().enemyState, BearStt::ATTACK);
}

TEST(VillainController, TheFirstPatrolFrameDrawsADestinationAndTheTimerRestarts) {
    Arena a(7);
    // The level start ran one patrol frame: the timer began above its period, so it was reset.
    EXPECT_FLOAT_EQ(a.patrolTimer(), 0.0f);
    a.bear().patrol_for_this_time = 1.0f;
    a.lw.w.Frames(59);
    EXPECT_NEAR(a.patrolTimer(), 59.0f / 60.0f, 1e-3f);
    a.lw.w.Frames(3);
    EXPECT_LT(a.patrolTimer(), 0.05f);
}

TEST(VillainController, TheStrikeHidesThePlayerAndOpensTheRevivePanelOneAndAHalfSecondsLater) {
    for (const int level : {12, 7}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Arena a(level);
        a.lw.Call(a.bear(), "TurnOnAttackPoint");
        EXPECT_EQ(a.bear().HornSound->activeSelf(), level != 12);
        EXPECT_TRUE(a.v.attackPoint->activeSelf());
        EXPECT_TRUE(a.v.attackCamera->activeSelf());
        EXPECT_TRUE(a.v.scarySound->activeSelf());
        EXPECT_TRUE(a.lw.w.Logged("soundon"));
        EXPECT_FALSE(a.lw.g.player->activeSelf());

        a.lw.Call(a.bear(), "TurnOffAttackPoint");
        EXPECT_FALSE(a.v.attackPoint->activeSelf());
        EXPECT_FALSE(a.v.scarySound->activeSelf());
        a.v.scarySound->SetActive(true);
        a.lw.Call(a.bear(), "TurnOffAttackPoint");  // the point is off already: nothing happens
        EXPECT_TRUE(a.v.scarySound->activeSelf());

        a.lw.w.Seconds(1.4);
        EXPECT_FALSE(a.lw.g.revivePanel->activeSelf());
        EXPECT_EQ(a.lw.timeScale(), 1.0);
        a.lw.w.Seconds(0.2);
        EXPECT_TRUE(a.lw.g.revivePanel->activeSelf());
        EXPECT_FALSE(a.v.scarySound->activeSelf());
        EXPECT_EQ(a.lw.timeScale(), 0.0);
    }
}

// Once the level is complete the player has escaped: a strike landing in the second before the
// level freezes changes nothing, and no revive panel opens over the level-complete panel.
TEST(VillainController, AStrikeAfterTheLevelIsCompleteLandsNothing) {
    Arena a(7);
    a.lw.Call(*a.lw.g.gm, "LevelComplete");
    a.lw.Call(a.bear(), "TurnOnAttackPoint");
    EXPECT_TRUE(a.lw.g.player->activeSelf());
    EXPECT_FALSE(a.v.attackCamera->activeSelf());
    EXPECT_FALSE(a.lw.w.Logged("soundon"));
    a.lw.w.Seconds(0.9);
    EXPECT_FALSE(a.lw.g.revivePanel->activeSelf());
}

TEST(VillainController, ReviveMovesTheVillainByTheZoneFlagsAndClearsThem) {
    enum Z { Z0, Z3, Z1, Z2 };  // ClownsChangeSpawns, ...3, ...1, ...2: the order they are read in
    enum class At { Stays, Spawn, Spawn2 };
    struct Case {
        const char* name;
        bool zonesInScene;
        std::vector<Z> set;
        bool playerFar;
        At at;
        int transform1, transform2;  // "PlayerTransform 1" / "2" lines
    };
    const std::vector<Case> cases = {
        {"no zone in the scene", false, {}, true, At::Stays, 0, 0},
        {"no flag set", true, {}, false, At::Stays, 0, 0},
        {"first zone", true, {Z0}, true, At::Spawn, 1, 0},
        {"second zone of the first kind", true, {Z3}, false, At::Spawn, 1, 0},
        {"a zone of the second kind", true, {Z1}, true, At::Spawn2, 0, 1},
        {"the other zone of the second kind", true, {Z2}, true, At::Spawn2, 0, 1},
        {"both kinds: the second kind stands", true, {Z0, Z2}, true, At::Spawn2, 1, 1},
        {"every flag", true, {Z0, Z3, Z1, Z2}, false, At::Spawn2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a(8);
        ClownsChangeSpawns* z0 = nullptr;
        ClownsChangeSpawns3* z3 = nullptr;
        ClownsChangeSpawns1* z1 = nullptr;
        ClownsChangeSpawns2* z2 = nullptr;
        if (c.zonesInScene) {
            z0 = &a.lw.w.Object("Zone0").AddComponent<ClownsChangeSpawns>();
            z3 = &a.lw.w.Object("Zone3").AddComponent<ClownsChangeSpawns3>();
            z1 = &a.lw.w.Object("Zone1").AddComponent<ClownsChangeSpawns1>();
            z2 = &a.lw.w.Object("Zone2").AddComponent<ClownsChangeSpawns2>();
            a.lw.w.Frames(1);  // the zones publish themselves at their second phase
            for (Z z : c.set) {
                if (z == Z0) z0->OneSpawns = true;
                if (z == Z3) z3->OneSpawns = true;
                if (z == Z1) z1->SecndSpawns = true;
                if (z == Z2) z2->SecndSpawns = true;
            }
        }
        // The strike has landed and the panel is up.
        a.lw.Call(a.bear(), "TurnOnAttackPoint");
        a.lw.w.Seconds(1.6);
        ASSERT_EQ(a.lw.timeScale(), 0.0);
        a.PlayerAhead(c.playerFar ? 30.0f : 2.0f);
        a.bear().enemyState = BearStt::ATTACK;
        const Vec3 before = a.bear().transform().position();

        a.lw.Call(*a.lw.g.gm, "revivePlayer");
        a.lw.Call(a.bear(), "ReviveThePlayer1");
        EXPECT_EQ(a.lw.pref("Rrevive"), 1);
        EXPECT_EQ(a.lw.timeScale(), 1.0);
        const Vec3 expected = c.at == At::Stays   ? before
                              : c.at == At::Spawn ? a.v.reviveSpawn->transform().position()
                                                  : a.v.reviveSpawn2->transform().position();
        EXPECT_EQ(a.bear().transform().position(), expected);
        EXPECT_EQ(a.lw.w.CountLogged("PlayerTransform 1"), c.transform1);
        EXPECT_EQ(a.lw.w.CountLogged("PlayerTransform 2"), c.transform2);
        if (c.zonesInScene) {
            EXPECT_FALSE(z0->OneSpawns || z3->OneSpawns || z1->SecndSpawns || z2->SecndSpawns);
        }
        const bool far = Distance(a.bear().transform().position(), a.lw.g.player->transform().position()) >
                         a.bear().chase_Distance;
        EXPECT_EQ(a.bear().enemyState, far ? BearStt::PATROL : BearStt::ATTACK);
        if (far) {
            EXPECT_TRUE(a.v.anim->GetBool("walk"));
            EXPECT_EQ(a.patrolTimer(), a.bear().patrol_for_this_time);
        }
        EXPECT_TRUE(a.lw.g.player->activeSelf());
        EXPECT_FALSE(a.v.attackCamera->activeSelf());
        EXPECT_FALSE(a.lw.g.revivePanel->activeSelf());
        EXPECT_FALSE(a.lw.w.LoggedContaining("error:"));
    }
}

TEST(VillainController, AfterTheRefusalStrikesOnlyShowThemselvesAndTheCageSilencesSomeLevels) {
    for (const int level : {3, 14, 7}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const bool silenced = level != 7;
        Arena a(level);
        a.lw.Call(a.bear(), "TurnOnAttackPoint");
        a.lw.w.Seconds(1.6);
        a.lw.Call(*a.lw.g.gm, "EscapeNow");
        EXPECT_EQ(a.lw.timeScale(), 1.0);
        EXPECT_FALSE(a.lw.g.revivePanel->activeSelf());

        // A strike between the refusal and the cage: the point and the sound only.
        a.lw.g.player->SetActive(true);
        a.v.attackCamera->SetActive(false);
        a.lw.Call(a.bear(), "TurnOnAttackPoint");
        EXPECT_TRUE(a.v.attackPoint->activeSelf());
        EXPECT_TRUE(a.v.scarySound->activeSelf());
        EXPECT_TRUE(a.lw.g.player->activeSelf());
        EXPECT_FALSE(a.v.attackCamera->activeSelf());
        EXPECT_EQ(a.lw.w.CountLogged("soundon"), 1);
        a.lw.w.Seconds(1.6);
        EXPECT_FALSE(a.lw.g.revivePanel->activeSelf());
        EXPECT_EQ(a.lw.timeScale(), 1.0);

        a.lw.w.Seconds(2.0);  // 3.6 s after the refusal
        EXPECT_TRUE(a.lw.g.cage->activeSelf());
        EXPECT_FALSE(a.lw.g.fridge->activeSelf());
        a.v.scarySound->SetActive(true);
        a.lw.w.Frames(2);
        EXPECT_EQ(a.v.scarySound->activeSelf(), !silenced);
        EXPECT_EQ(a.lw.w.CountLogged("soundoff") >= 2, silenced);
        EXPECT_FALSE(a.lw.flag("isOver"));

        a.lw.w.Seconds(3.0);
        EXPECT_TRUE(a.lw.flag("isOver"));
        EXPECT_TRUE(a.lw.g.pnGameOver->activeSelf());
        EXPECT_FALSE(a.bear().gameObject().activeSelf());
        EXPECT_FALSE(a.lw.w.LoggedContaining("error:"));
    }
}

}  // namespace
}  // namespace dh
