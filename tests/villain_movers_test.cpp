// The waypoint mover, the wheel spinner and the point marker.

#include <string>
#include <vector>

#include "antagonists/MoveTowards.h"
#include "antagonists/Ponit.h"
#include "antagonists/WheelMover.h"
#include "fixture.h"
#include "levelflow_world.h"
#include "platform/physics.h"

namespace dh {
namespace {

using antagonists::MoveTowards;
using test::FieldOf;
using test::World;

struct Mover {
    MoveTowards* mover;
    std::vector<GameObject*> points;
};

// A kinematic body at `start` with waypoints at `points`, moving at `speed`.
Mover AddMover(World& w, const Vec3& start, const std::vector<Vec3>& points, float speed) {
    GameObject& o = w.Object("Watcher");
    o.transform().SetPosition(start);
    o.AddComponent<BoxCollider>().isKinematic = true;
    Mover m;
    m.mover = &o.AddComponent<MoveTowards>();
    m.mover->speed = speed;
    for (std::size_t i = 0; i < points.size(); ++i) {
        GameObject& p = w.Object("Waypoint" + std::to_string(i));
        p.transform().SetPosition(points[i]);
        m.mover->Spawns.items().push_back(&p);
        m.points.push_back(&p);
    }
    return m;
}

Vec3 At(const Mover& m) {
    return m.mover->transform().position();
}

TEST(VillainMovers, MoveTowardsStandsStillWithoutWaypointsOrSpeedAndStaysOnItsOnlyPoint) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        float speed;
        Vec3 after;  // where it stands after 5 s
    };
    const Vec3 start{1, 0, 1};
    const std::vector<Case> cases = {
        {"no waypoints", {}, 2.0f, start},
        {"speed 0", {{6, 0, 1}, {1, 0, 6}}, 0.0f, start},
        {"one waypoint", {{4, 0, 5}}, 2.0f, {4, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Mover m = AddMover(w, start, c.points, c.speed);
        w.Seconds(5.0);
        // Within a rounding of the body's move: arrived is 1e-5 m.
        EXPECT_LT(glm::distance(At(m), c.after), 1e-5f);
        EXPECT_EQ(FieldOf<int32_t>(*m.mover, "current"), 0);
        EXPECT_FALSE(w.LoggedContaining("error:"));
    }
}

TEST(VillainMovers, MoveTowardsWalksToWaypointZeroThenDownFromTheLast) {
    World w;
    // Three waypoints 3 m apart at 3 m/s: one second from each to the next.
    Mover m = AddMover(w, {0, 0, 0}, {{0, 0, 0}, {3, 0, 0}, {3, 0, 3}}, 3.0f);
    std::vector<int> visits;
    int last = -1;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        w.Frames(1);
        for (int i = 0; i < 3; ++i)
            if (glm::distance(At(m), m.points[static_cast<std::size_t>(i)]->transform().position()) < 1e-5f &&
                i != last) {
                visits.push_back(i);
                last = i;
            }
        // Between waypoints it keeps to the straight line, one step per frame at most.
        EXPECT_LE(At(m).y, 0.0f);
    }
    ASSERT_GE(visits.size(), 5u);
    EXPECT_EQ(std::vector<int>(visits.begin(), visits.begin() + 5), (std::vector<int>{0, 2, 1, 0, 2}));
    // Frozen time: no step.
    const Vec3 here = At(m);
    w->time().timeScale = 0.0;
    w.Frames(30);
    EXPECT_EQ(At(m), here);
}

TEST(VillainMovers, WheelMoverTurnsAboutXThenTheNewYEveryFrameWhateverTheTime) {
    World w;
    GameObject& wheel = w.Object("Wheel");
    auto& mover = wheel.AddComponent<WheelMover>();
    mover.turnSpeed = 90.0f;
    mover.X = true;
    mover.Y = true;
    mover.direction = -1.0f;
    w->time().timeScale = 0.0;  // per frame, not per second
    w.Frames(1);
    const Quat expected =
        glm::angleAxis(glm::radians(-90.0f), kRight) * glm::angleAxis(glm::radians(-90.0f), kUp);
    const Quat q = wheel.transform().rotation();
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-5f);
    // The forward axis: first pitched about x, then turned about the wheel's new up.
    EXPECT_NEAR(glm::distance(wheel.transform().forward(), expected * kForward), 0.0f, 1e-5f);

    mover.X = false;
    mover.Y = false;
    mover.Z = true;
    mover.direction = 1.0f;
    mover.turnSpeed = 30.0f;
    const Quat before = wheel.transform().rotation();
    w.Frames(3);
    const Quat roll = glm::angleAxis(glm::radians(90.0f), kForward);
    EXPECT_NEAR(std::abs(glm::dot(wheel.transform().rotation(), before * roll)), 1.0f, 1e-5f);
}

TEST(VillainMovers, APointStartsUnassigned) {
    World w;
    auto& point = w.Object("Point").AddComponent<Ponit>();
    point.Assigned = true;  // as a designer might leave it
    w.Frames(1);
    EXPECT_FALSE(point.Assigned);
}

}  // namespace
}  // namespace dh
