// The villain of every shipped level patrols its layout for three minutes of game time without
// ever standing stuck: whenever it has somewhere left to walk, it gets there, and over the three
// minutes it covers real ground. The player stands at the spawn, out of its chase range (chasing is
// switched off), so only the patrol and the layout are tested.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "antagonists/BearController.h"
#include "engine/prefs_store.h"
#include "engine/scene_loader.h"
#include "levelflow/Dialouges.h"
#include "platform/engine.h"
#include "platform/navigation.h"

namespace dh {
namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kSeconds = 180.0;
// Wanting to walk for this long without getting this far is standing stuck.
constexpr double kWindow = 1.0;
constexpr float kLeast = 0.1f;

struct Patrol {
    double worstStuck = 0.0;  // the longest time it wanted to walk without moving
    Vec3 stuckAt{0.0f};
    float walked = 0.0f;
    bool found = false;
};

Patrol PatrolLevel(int level) {
    Engine e;
    e.SetContentDir(DH_CONTENT_DIR);
    e.SetPrefs(MakeMemoryPrefStore());
    e.prefs().SetInt("level", level);
    e.prefs().SetInt("levelUnlock", level);
    e.AddFieldOverride("BearController", "chase_Distance", Json(0.0));
    e.AddFieldOverride("BearController", "current_Chase_Distance", Json(0.0));
    RegisterContentScenes(e, (std::filesystem::path(DH_CONTENT_DIR) / "scenes").string());
    e.LoadAdditive("Persistent");
    e.StartWith("GamePlay");
    // A dialogue box stops time until it is closed: close each one as it opens (the first at the
    // start, level 1's at the end of its opening).
    const auto closeBox = [&] {
        auto* box = e.FindComponent<Dialouges>();  // the active level's
        if (box && box->DialougeBox.IsSet() && box->DialougeBox->activeInHierarchy())
            e.CallOperation(*box, "offDialouge");
    };
    e.Frame(kDt);
    closeBox();

    Patrol p;
    auto* bear = e.FindComponent<BearController>();
    auto* agent = bear ? bear->gameObject().GetComponent<NavMeshAgent>() : nullptr;
    if (!agent) return p;
    p.found = true;
    Vec3 last = agent->transform().position();
    Vec3 windowStart = last;
    double wanting = 0.0;
    for (long long i = 0; i < static_cast<long long>(kSeconds / kDt); ++i) {
        e.Frame(kDt);
        closeBox();
        if (e.time().timeScale == 0.0) continue;
        const Vec3 now = agent->transform().position();
        p.walked += glm::length(now - last);
        last = now;
        const bool wants = agent->hasPath() && !agent->pathPending() && !agent->isStopped &&
                           agent->remainingDistance() > agent->stoppingDistance + 0.3f;
        if (!wants) {
            wanting = 0.0;
            windowStart = now;
            continue;
        }
        wanting += kDt;
        if (wanting >= kWindow) {
            if (glm::length(now - windowStart) < kLeast && wanting > p.worstStuck) {
                p.worstStuck = wanting;
                p.stuckAt = now;
            }
            if (glm::length(now - windowStart) >= kLeast) {
                wanting = 0.0;
                windowStart = now;
            }
        }
    }
    return p;
}

TEST(ShippedVillains, PatrolEveryLevelWithoutStandingStuck) {
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Patrol p = PatrolLevel(level);
        ASSERT_TRUE(p.found) << "no villain with an agent";
        EXPECT_EQ(p.worstStuck, 0.0) << "wanted to walk for " << p.worstStuck << " s without moving "
                                     << kLeast << " m, at (" << p.stuckAt.x << ", " << p.stuckAt.y << ", "
                                     << p.stuckAt.z << ")";
        EXPECT_GT(p.walked, 20.0f) << "it hardly patrolled";
    }
}

}  // namespace
}  // namespace dh
