// NPC sight: the cone's boundary, behind the character, a wall in the way, out of range, the
// villain sent into its attack, and a loop that checks a few times per second only while the
// game runs and the character is active.

#include <string>
#include <vector>

#include "antagonists/NPCVision.h"
#include "villain_world.h"

namespace dh {
namespace {

using test::LevelWorld;
using test::World;

const Vec3 kWatcherAt{0.0f, test::kBodyHeight, 0.0f};  // faces +z
const Vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

struct Watcher {
    NPCVision* sight = nullptr;
    Animator* anim = nullptr;
};

// A watcher whose animator sits on its parent (the nearest one is found), walking and running.
Watcher AddWatcher(Engine& e, float fov, float range, bool visibleBefore) {
    GameObject& body = e.CreateObject("Clown");
    body.transform().SetPosition(kWatcherAt);
    Watcher w;
    w.anim = &body.AddComponent<Animator>();
    w.anim->parameters = {{"walk", AnimParamKind::Bool, true}, {"run", AnimParamKind::Bool, true}};
    GameObject& eyes = body.CreateChild("Eyes");
    w.sight = &eyes.AddComponent<NPCVision>();
    w.sight->FOV = fov;
    w.sight->detectionRange = range;
    w.sight->isPlayerVisible = visibleBefore;
    return w;
}

GameObject& AddPlayer(Engine& e, const Vec3& at) {
    GameObject& p = e.CreateObject("Player");
    p.SetTag("Player");
    p.transform().SetPosition(at);
    CapsuleCollider& body = p.AddComponent<CapsuleCollider>();
    body.isKinematic = true;
    body.radius = 0.4f;
    return p;
}

int Count(const std::vector<DebugDraw::Line>& lines, const Vec4& color) {
    int n = 0;
    for (const auto& l : lines) n += l.color == color ? 1 : 0;
    return n;
}

TEST(VillainSight, OneCheckDecidesByConeRayAndRange) {
    enum class Outcome { Seen, NotSeen, Unchanged };
    struct Case {
        const char* name;
        float fov, range;
        Vec3 player;  // relative to the watcher
        bool wall;    // a wall across the way at z = 5
        bool visibleBefore;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"straight ahead", 100, 30, {0, 0, 10}, false, false, Outcome::Seen},
        {"inside the cone, to one side", 100, 30, {5, 0, 10}, false, false, Outcome::Seen},
        {"exactly at half the cone angle", 180, 30, {10, 0, 0}, false, true, Outcome::NotSeen},
        {"exactly at half of a 90-degree cone", 90, 30, {3, 0, 3}, false, true, Outcome::NotSeen},
        {"directly behind, close, widest cone", 360, 30, {0, 0, -2}, false, true, Outcome::NotSeen},
        {"directly behind, far", 300, 1000, {0, 0, -500}, false, true, Outcome::NotSeen},
        {"behind a wall", 100, 30, {0, 0, 10}, true, true, Outcome::NotSeen},
        {"beyond the range, seen before", 100, 30, {0, 0, 40}, false, true, Outcome::Unchanged},
        {"beyond the range, not seen before", 100, 30, {0, 0, 40}, false, false, Outcome::Unchanged},
        {"closed cone sees nothing ahead", 0, 30, {0, 0, 10}, false, true, Outcome::NotSeen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelWorld lw(9);
        test::RigVillain(lw, {0.0f, test::kBodyHeight, -200.0f});
        test::PlacePlayerSpawn(lw, 9, kWatcherAt + c.player);
        if (c.wall) test::Box(lw.engine(), "Wall", kWatcherAt + Vec3(0, 0, 5), {4, 3, 0.3f});
        Watcher w = AddWatcher(lw.engine(), c.fov, c.range, c.visibleBefore);
        test::StartLevel(lw);  // the first check runs at the watcher's second phase
        // The villain stands still, so that only the watcher writes its state.
        lw.g.bear->gameObject().SetActive(false);
        lw.g.bear->enemyState = BearStt::PATROL;
        w.sight->isPlayerVisible = c.visibleBefore;
        w.anim->SetBool("walk", true);
        lw.w.Seconds(0.2);  // one more check

        const bool seen = c.outcome == Outcome::Seen;
        const bool visible = c.outcome == Outcome::Unchanged ? c.visibleBefore : seen;
        EXPECT_EQ(w.sight->isPlayerVisible, visible);
        EXPECT_EQ(lw.g.bear->enemyState, seen ? BearStt::ATTACK : BearStt::PATROL);
        EXPECT_EQ(w.anim->GetBool("walk"), !seen);
        if (seen) {
            EXPECT_EQ(w.sight->lastPlayerPosition, lw.g.player->transform().position());
        }
        EXPECT_EQ(lw.w.CountLogged("PlayerDetected") > 0, seen);
        EXPECT_FALSE(lw.w.LoggedContaining("error:"));
    }
}

TEST(VillainSight, TheLoopChecksTenTimesASecondOnlyWhileTheGameRunsAndTheWatcherIsActive) {
    World w;
    AddPlayer(w.engine(), kWatcherAt + Vec3(0, 0, 8));
    Watcher watcher = AddWatcher(w.engine(), 100, 30, false);
    w.Frames(1);
    // No villain in this scene: the sighting counts here all the same, without an error.
    EXPECT_TRUE(watcher.sight->isPlayerVisible);
    EXPECT_FALSE(watcher.anim->GetBool("run"));
    EXPECT_EQ(Count(w->debug().lastFrame(), kGreen), 1);
    EXPECT_EQ(Count(w->debug().lastFrame(), kRed), 0);

    w.Frames(60);  // one second
    // Ten a second at most: at 60 frames a second a wait of 0.1 s (as a float, a hair more) ends
    // on the seventh frame.
    const int perSecond = w.CountLogged("PlayerDetected");
    EXPECT_GE(perSecond, 8);
    EXPECT_LE(perSecond, 11);
    watcher.sight->visibilityCheckInterval = 0.01f;  // read when the loop started, not now
    w.Frames(60);
    EXPECT_LE(w.CountLogged("PlayerDetected") - perSecond, 11);

    const int before = w.CountLogged("PlayerDetected");
    w->time().timeScale = 0.0;
    w.Frames(60);
    EXPECT_EQ(w.CountLogged("PlayerDetected"), before);
    w->time().timeScale = 1.0;

    watcher.sight->gameObject().SetActive(false);
    w.Frames(30);
    watcher.sight->gameObject().SetActive(true);  // the loop does not start again
    w.Frames(30);
    EXPECT_EQ(w.CountLogged("PlayerDetected"), before);
    EXPECT_FALSE(w.LoggedContaining("error:"));
}

TEST(VillainSight, ARedLineMarksALostSightAndNoLineAnInconclusiveCheck) {
    World w;
    GameObject& player = AddPlayer(w.engine(), kWatcherAt + Vec3(0, 0, -8));  // behind
    Watcher watcher = AddWatcher(w.engine(), 100, 30, true);
    w.Frames(1);
    EXPECT_FALSE(watcher.sight->isPlayerVisible);
    EXPECT_EQ(Count(w->debug().lastFrame(), kRed), 1);

    player.transform().SetPosition(kWatcherAt + Vec3(0, 0, 50));  // ahead, out of reach
    for (int i = 0; i < 30; ++i) {
        w.Frames(1);
        EXPECT_TRUE(w->debug().lastFrame().empty()) << "frame " << i;
    }
    EXPECT_FALSE(watcher.sight->isPlayerVisible);

    player.transform().SetPosition(kWatcherAt + Vec3(0, 0, 10));  // the loop still runs
    int green = 0;
    for (int i = 0; i < 7; ++i) {
        w.Frames(1);
        green += Count(w->debug().lastFrame(), kGreen);
    }
    EXPECT_EQ(green, 1);
    EXPECT_TRUE(watcher.sight->isPlayerVisible);
}

}  // namespace
}  // namespace dh
