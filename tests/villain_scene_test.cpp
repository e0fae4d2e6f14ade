// The villain on the yard of villain_world.h, with the navigation mesh built from its colliders:
// it patrols to sampled walkable points, chases a player in range round the inner wall, strikes,
// and the revive panel, the revive and the refusal take their course.

#include <string>
#include <vector>

#include "antagonists/ClownsChangeSpawns.h"
#include "villain_world.h"

namespace dh {
namespace {

using test::LevelWorld;
using test::Villain;

constexpr int kLevel = 7;

// Where the segment from a to b crosses the inner wall's line z = 0, its x must lie in the gap.
void ExpectClearOfWall(const Vec3& a, const Vec3& b) {
    if ((a.z < 0.0f) == (b.z < 0.0f)) return;
    const float t = a.z / (a.z - b.z);
    const float x = a.x + (b.x - a.x) * t;
    EXPECT_GT(x, test::kInnerWallEndX) << "through the wall at x = " << x;
}

bool OnMesh(Engine& e, const Vec3& origin) {
    Vec3 hit;
    return e.navigation().SamplePosition(origin - Vec3(0.0f, test::kBodyHeight, 0.0f), 0.05f, &hit);
}

bool InYard(const Vec3& p) {
    return std::abs(p.x) < test::kYardHalf && std::abs(p.z) < test::kYardHalf;
}

struct Yard {
    LevelWorld lw{kLevel};
    Villain v;
    BearController& bear() { return *v.bear; }
    Engine& e() { return lw.engine(); }

    Yard(const Vec3& villainAt, const Vec3& playerAt) {
        test::BuildYard(e());
        v = test::RigVillain(lw, villainAt);
        test::PlacePlayerSpawn(lw, kLevel, playerAt);
    }
};

TEST(VillainScene, PatrolWalksToSampledWalkablePointsAndNeverThroughAWall) {
    Yard y({-10.0f, test::kBodyHeight, -10.0f}, {100.0f, test::kBodyHeight, 100.0f});  // the player is away
    y.bear().walkSpeed = 3.0f;
    y.bear().patrol_for_this_time = 4.0f;
    test::StartLevel(y.lw);

    std::vector<Vec3> destinations;
    Vec3 last = y.bear().transform().position();
    float walked = 0.0f;
    bool walkShown = false;
    for (int frame = 0; frame < 60 * 24; ++frame) {
        y.lw.w.Frames(1);
        const Vec3 now = y.bear().transform().position();
        ExpectClearOfWall(last, now);
        EXPECT_TRUE(OnMesh(y.e(), now)) << "off the mesh at frame " << frame;
        walked += Distance(last, now);
        last = now;
        walkShown = walkShown || y.v.anim->GetBool("walk");
        if (y.v.agent->hasPath() &&
            (destinations.empty() || Distance(destinations.back(), y.v.agent->destination()) > 1e-4f))
            destinations.push_back(y.v.agent->destination());
        ASSERT_EQ(y.bear().enemyState, BearStt::PATROL);
    }
    // A destination at once, then one every 4 s: six in 24 s.
    EXPECT_GE(destinations.size(), 5u);
    EXPECT_LE(destinations.size(), 7u);
    for (const Vec3& d : destinations) {
        Vec3 onMesh;
        EXPECT_TRUE(y.e().navigation().SamplePosition(d, 0.05f, &onMesh));
        EXPECT_TRUE(InYard(d));
    }
    EXPECT_GT(walked, 20.0f);
    EXPECT_TRUE(walkShown);
    EXPECT_FALSE(y.lw.w.LoggedContaining("error:"));
}

TEST(VillainScene, ADrawnPointWithNoWalkableSurfaceNearKeepsThePreviousDestination) {
    Yard y({-10.0f, test::kBodyHeight, -10.0f}, {100.0f, test::kBodyHeight, 100.0f});
    y.bear().patrol_for_this_time = 0.5f;
    test::StartLevel(y.lw);
    y.lw.w.Frames(2);
    ASSERT_TRUE(y.v.agent->hasPath());
    const Vec3 destination = y.v.agent->destination();
    // Points within a centimetre of the villain's origin, a metre above the floor: none walkable.
    y.bear().patrol_Radius_Minimum = 0.01f;
    y.bear().patrol_Radius_max = 0.01f;
    const Vec3 from = y.bear().transform().position();
    y.lw.w.Seconds(2.0);  // four draws
    EXPECT_EQ(y.v.agent->destination(), destination);
    EXPECT_GT(Distance(from, y.bear().transform().position()), 0.5f);  // still walking there
    EXPECT_FALSE(y.lw.w.LoggedContaining("error:"));
}

// From the start until the revive panel is up: the villain, 8 m from the player across the inner
// wall, chases round its end, strikes and hides the player; 1.5 s later the panel freezes the game.
void ChaseUntilThePanel(Yard& y) {
    y.bear().chase_Distance = 20.0f;  // the straight line grows while it rounds the wall
    test::StartLevel(y.lw);
    Vec3 last = y.bear().transform().position();
    bool ran = false;
    double hiddenAt = -1.0;
    double panelAt = -1.0;
    for (int frame = 0; frame < 60 * 30 && panelAt < 0.0; ++frame) {
        y.lw.w.Frames(1);
        const Vec3 now = y.bear().transform().position();
        ExpectClearOfWall(last, now);
        EXPECT_TRUE(OnMesh(y.e(), now)) << "off the mesh at frame " << frame;
        last = now;
        ran = ran || y.v.anim->GetBool("run");
        if (hiddenAt < 0.0 && !y.lw.g.player->activeSelf()) hiddenAt = y.e().time().time;
        if (y.lw.g.revivePanel->activeSelf()) panelAt = y.e().time().time;
    }
    ASSERT_GT(panelAt, 0.0) << "the revive panel never opened";
    EXPECT_TRUE(ran);
    EXPECT_TRUE(y.lw.w.Logged("chase"));
    EXPECT_TRUE(y.lw.w.Logged("StartAttack"));
    EXPECT_TRUE(y.lw.w.Logged("PlayerDetecccccccccccccccccc"));
    EXPECT_TRUE(y.lw.w.Logged("soundon"));
    EXPECT_TRUE(y.v.attackCamera->activeSelf());
    EXPECT_NEAR(panelAt - hiddenAt, 1.5, 1.5 / 60.0);
    EXPECT_EQ(y.lw.timeScale(), 0.0);
    EXPECT_EQ(y.bear().enemyState, BearStt::ATTACK);
    EXPECT_LT(Distance(y.bear().transform().position(), y.lw.g.player->transform().position()), 2.0f);
}

TEST(VillainScene, AStruckPlayerInASpawnZoneIsRevivedAndTheVillainSentToItsSpawn) {
    const Vec3 playerAt{-5.0f, test::kBodyHeight, 4.0f};
    Yard y({-5.0f, test::kBodyHeight, -4.0f}, playerAt);
    auto& zone = test::Zone(y.e(), "SpawnZone", playerAt, {3, 2, 3}).AddComponent<ClownsChangeSpawns>();
    ChaseUntilThePanel(y);
    EXPECT_TRUE(zone.OneSpawns);  // hiding the struck player did not count as leaving

    y.lw.Call(*y.lw.g.gm, "revivePlayer");
    y.lw.Call(y.bear(), "ReviveThePlayer1");
    EXPECT_EQ(y.lw.timeScale(), 1.0);
    EXPECT_TRUE(y.lw.g.player->activeSelf());
    EXPECT_FALSE(y.lw.g.revivePanel->activeSelf());
    EXPECT_FALSE(y.v.attackCamera->activeSelf());
    EXPECT_FALSE(zone.OneSpawns);
    EXPECT_EQ(y.bear().transform().position(), y.v.reviveSpawn->transform().position());
    EXPECT_EQ(y.bear().enemyState, BearStt::PATROL);  // 23 m from the player: beyond the chase
    EXPECT_TRUE(y.v.anim->GetBool("walk"));

    // The agent goes on from the spawn, on the mesh.
    Vec3 last = y.bear().transform().position();
    for (int frame = 0; frame < 120; ++frame) {
        y.lw.w.Frames(1);
        const Vec3 now = y.bear().transform().position();
        ExpectClearOfWall(last, now);
        EXPECT_TRUE(OnMesh(y.e(), now));
        last = now;
    }
    EXPECT_LT(Distance(last, y.v.reviveSpawn->transform().position()), 3.0f);
    EXPECT_TRUE(zone.OneSpawns);  // the shown player is a new entry into the zone
    EXPECT_FALSE(y.lw.w.LoggedContaining("error:"));
}

TEST(VillainScene, RefusingTheReviveShowsTheCageAfterThreeAndAHalfSecondsAndLosesThreeSecondsLater) {
    Yard y({-5.0f, test::kBodyHeight, -4.0f}, {-5.0f, test::kBodyHeight, 4.0f});
    ChaseUntilThePanel(y);
    y.lw.Call(*y.lw.g.gm, "EscapeNow");
    EXPECT_EQ(y.lw.timeScale(), 1.0);
    const double refused = y.e().time().time;
    double cageAt = -1.0;
    double lostAt = -1.0;
    for (int frame = 0; frame < 60 * 8 && lostAt < 0.0; ++frame) {
        y.lw.w.Frames(1);
        // Strikes in between show the point and the sound only.
        EXPECT_FALSE(y.lw.g.player->activeSelf());
        EXPECT_FALSE(y.lw.g.revivePanel->activeSelf());
        if (cageAt < 0.0 && y.lw.g.cage->activeSelf()) cageAt = y.e().time().time;
        if (y.lw.flag("isOver")) lostAt = y.e().time().time;
    }
    EXPECT_NEAR(cageAt - refused, 3.5, 1.5 / 60.0);
    EXPECT_NEAR(lostAt - cageAt, 3.0, 1.5 / 60.0);
    EXPECT_FALSE(y.lw.g.fridge->activeSelf());
    EXPECT_TRUE(y.lw.g.pnGameOver->activeSelf());
    EXPECT_FALSE(y.bear().gameObject().activeSelf());
    EXPECT_FALSE(y.lw.w.Logged("soundoff"));  // level 7 keeps its strike sound
    EXPECT_FALSE(y.lw.w.LoggedContaining("error:"));
}

}  // namespace
}  // namespace dh
