// Navigation: the mesh, its queries and the agent, on a small fixture yard:
//
//   z
//   ^   +------------------------------------+  floor 20 x 20 m, top at y = 0
//   |   |                                    |
//   |   |   A (-5, 3)                        |
//   |   |==========================|  gap    |  wall along z = 0 from x = -10 to x = 4
//   |   |   B (-5, -3)                       |
//   |   |  +-----+                           |
//   |   |  | box |  closed walls around      |
//   |   |  +-----+  x, z in [-8, -4]         |
//   |   +------------------------------------+ --> x

#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/engine.h"

namespace dh {
namespace {

using test::World;

constexpr float kWallEndX = 4.0f;
const Vec3 kA{-5.0f, 0.0f, 3.0f};
const Vec3 kB{-5.0f, 0.0f, -3.0f};
const Vec3 kInsideBox{-6.0f, 0.0f, -6.0f};
const Quat kNoTurn{1.0f, 0.0f, 0.0f, 0.0f};

NavGeometry Yard() {
    NavGeometry g;
    g.AddBox({0.0f, -0.1f, 0.0f}, kNoTurn, {20.0f, 0.2f, 20.0f}, true);
    g.AddBox({-3.0f, 1.25f, 0.0f}, kNoTurn, {14.0f, 2.5f, 0.3f}, false);
    // The closed box: four walls taller than the agent around a patch of floor.
    g.AddBox({-6.0f, 1.25f, -8.0f}, kNoTurn, {4.3f, 2.5f, 0.3f}, false);
    g.AddBox({-6.0f, 1.25f, -4.0f}, kNoTurn, {4.3f, 2.5f, 0.3f}, false);
    g.AddBox({-8.0f, 1.25f, -6.0f}, kNoTurn, {0.3f, 2.5f, 4.3f}, false);
    g.AddBox({-4.0f, 1.25f, -6.0f}, kNoTurn, {0.3f, 2.5f, 4.3f}, false);
    return g;
}

bool InsideBox(const Vec3& p) {
    return p.x > -8.0f && p.x < -4.0f && p.z > -8.0f && p.z < -4.0f;
}

// Where the segment from a to b crosses the wall's line z = 0, its x must lie in the gap.
void ExpectClearOfWall(const Vec3& a, const Vec3& b) {
    if ((a.z < 0.0f) == (b.z < 0.0f)) return;
    const float t = a.z / (a.z - b.z);
    const float x = a.x + (b.x - a.x) * t;
    EXPECT_GT(x, kWallEndX) << "crosses the wall at x = " << x;
}

class YardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w->navigation().BuildFrom(Yard(), NavBuildSettings{})); }
    Navigation& nav() { return w->navigation(); }

    NavMeshAgent& Agent(const Vec3& at) {
        GameObject& o = w.Object("Bear");
        o.transform().SetPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }

    // Runs frames until the agent stands (velocity exactly zero after having moved), checking every
    // frame that it keeps to the mesh and never passes through the wall.
    int WalkUntilStanding(NavMeshAgent& agent, int maxFrames = 2000) {
        bool moved = false;
        Vec3 last = agent.transform().position();
        for (int i = 0; i < maxFrames; ++i) {
            w.Frames(1);
            const Vec3 now = agent.transform().position();
            ExpectClearOfWall(last, now);
            Vec3 onMesh;
            EXPECT_TRUE(nav().SamplePosition(now, 0.05f, &onMesh)) << "off the mesh at frame " << i;
            last = now;
            const Vec3 v = agent.velocity();
            if (glm::dot(v, v) > 0.0f) moved = true;
            if (moved && glm::dot(v, v) == 0.0f) return i + 1;
        }
        ADD_FAILURE() << "the agent never came to stand";
        return maxFrames;
    }

    World w;
};

TEST_F(YardTest, PathGoesAroundTheWall) {
    NavPath path;
    ASSERT_TRUE(nav().CalculatePath(kB, kA, &path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        ExpectClearOfWall(path.corners[i - 1], path.corners[i]);
    EXPECT_NEAR(path.corners.front().x, kB.x, 0.01f);
    EXPECT_NEAR(path.corners.back().z, kA.z, 0.01f);
    // Round the wall's end, keeping the agent's radius off it: about 2 x sqrt(9.3^2 + 3^2).
    EXPECT_GT(path.Length(), 19.0f);
    EXPECT_LT(path.Length(), 21.0f);
}

TEST_F(YardTest, ClosedBoxIsAnUnreachableIsland) {
    Vec3 inside;
    ASSERT_TRUE(nav().SamplePosition(kInsideBox + Vec3(0, 0.5f, 0), 1.0f, &inside));
    EXPECT_TRUE(InsideBox(inside));  // the floor in the box is walkable...
    NavPath path;
    ASSERT_TRUE(nav().CalculatePath(kB, kInsideBox, &path));
    EXPECT_EQ(path.status, NavPathStatus::Partial);  // ...but not reached from outside
    ASSERT_FALSE(path.corners.empty());
    EXPECT_FALSE(InsideBox(path.corners.back()));
    EXPECT_LT(Distance(path.corners.back(), kInsideBox), 3.5f);  // ends at the box's wall
}

TEST_F(YardTest, SamplePositionSnapsToTheSurface) {
    struct Case {
        Vec3 point;
        float maxDistance;
        bool found;
        const char* what;
    };
    const Case cases[] = {
        {{2.0f, 0.6f, 5.0f}, 1.0f, true, "above the floor"},
        {{2.0f, 0.6f, 5.0f}, 0.3f, false, "above the floor, out of reach"},
        {{-3.0f, 1.0f, 0.0f}, 1.5f, true, "inside the wall"},
        {{15.0f, 0.0f, 5.0f}, 2.0f, false, "off the yard, out of reach"},
        {{15.0f, 0.0f, 5.0f}, 6.0f, true, "off the yard"},
        {{2.0f, 9.0f, 5.0f}, 5.0f, false, "high above"},
    };
    for (const Case& c : cases) {
        Vec3 out{123.0f};
        EXPECT_EQ(nav().SamplePosition(c.point, c.maxDistance, &out), c.found) << c.what;
        if (!c.found) {
            EXPECT_EQ(out, Vec3(123.0f)) << c.what;  // untouched
            continue;
        }
        EXPECT_NEAR(out.y, 0.0f, 0.11f) << c.what;  // on the surface, within a cell's height
        EXPECT_LE(Distance(out, c.point), c.maxDistance) << c.what;
        EXPECT_LE(std::abs(out.x), 10.0f - 0.29f) << c.what;  // the agent's radius off the edge
        // Never on or in the wall: a radius away from its faces.
        if (out.x < kWallEndX) {
            EXPECT_GE(std::abs(out.z), 0.15f + 0.29f) << c.what;
        }
    }
}

TEST_F(YardTest, RandomPointsComeFromTheEngineGenerator) {
    std::vector<Vec3> first;
    w->random().Seed(7);
    for (int i = 0; i < 20; ++i) {
        Vec3 p;
        ASSERT_TRUE(nav().RandomPoint(&p));
        Vec3 snapped;
        ASSERT_TRUE(nav().SamplePosition(p, 0.05f, &snapped));
        first.push_back(p);
    }
    w->random().Seed(7);
    for (int i = 0; i < 20; ++i) {
        Vec3 p;
        ASSERT_TRUE(nav().RandomPoint(&p));
        EXPECT_EQ(p, first[static_cast<std::size_t>(i)]);
    }
    EXPECT_NE(first[0], first[1]);
    Vec3 near;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(nav().RandomPointInCircle(kA, 2.0f, &near));
        EXPECT_LE(Distance(near, kA), 2.0f + 1e-4f);
        EXPECT_GT(near.z, 0.0f);  // reachable from A without passing the wall's end: same side
    }
    EXPECT_FALSE(nav().RandomPointInCircle({50.0f, 0.0f, 50.0f}, 2.0f, &near));  // no mesh there
}

TEST_F(YardTest, AgentWalksAroundTheWallAndStandsWithinStoppingDistance) {
    NavMeshAgent& agent = Agent(kB);
    agent.stoppingDistance = 0.5f;
    w.Frames(1);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));  // no destination: stands, exactly
    ASSERT_TRUE(agent.SetDestination(kA));
    EXPECT_TRUE(agent.pathPending());
    w.Frames(1);
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    EXPECT_GT(agent.remainingDistance(), 18.0f);
    const int frames = WalkUntilStanding(agent);
    const float left = Distance(agent.transform().position(), kA);
    EXPECT_LE(left, 0.5f + 0.01f);
    EXPECT_GE(left, 0.5f - 0.05f);
    EXPECT_FALSE(agent.hasPath());
    // About 20 m at 3.5 m/s with speeding up and braking.
    EXPECT_GT(frames, 60 * 5);
    EXPECT_LT(frames, 60 * 8);
    w.Frames(30);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    EXPECT_LE(Distance(agent.transform().position(), kA), 0.51f);
}

TEST_F(YardTest, AgentTurnsTowardsWhereItWalks) {
    NavMeshAgent& agent = Agent({5.0f, 0.0f, 5.0f});
    ASSERT_TRUE(agent.SetDestination({5.0f, 0.0f, -5.0f}));  // straight along -z
    w.Frames(120);
    EXPECT_GT(glm::dot(agent.transform().forward(), Vec3(0, 0, -1)), 0.99f);
    agent.updateRotation = false;
    const Quat held = agent.transform().rotation();
    ASSERT_TRUE(agent.SetDestination({-5.0f, 0.0f, -5.0f}));
    w.Frames(60);
    EXPECT_EQ(agent.transform().rotation(), held);
}

TEST_F(YardTest, AgentToAnUnreachablePointStopsOutsideTheBox) {
    NavMeshAgent& agent = Agent(kB);
    ASSERT_TRUE(agent.SetDestination(kInsideBox));
    w.Frames(1);
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Partial);
    WalkUntilStanding(agent);
    EXPECT_FALSE(InsideBox(agent.transform().position()));
    EXPECT_LT(Distance(agent.transform().position(), kInsideBox), 3.5f);
}

// A chaser gives its destination again every frame (the player it hunts out of reach, waiting):
// each plan starts where the agent stands, on the mesh in use, even when the mesh changed only
// in tiles far from both ends.
TEST_F(YardTest, TheSameDestinationEveryFrameFollowsTheAgentAndTheMesh) {
    NavGeometry closed = Yard();
    closed.AddBox({7.0f, 1.25f, 0.0f}, kNoTurn, {6.2f, 2.5f, 0.3f}, false);  // the gap shut
    ASSERT_TRUE(nav().BuildFrom(closed, NavBuildSettings{}));
    NavMeshAgent& agent = Agent(kB);
    auto chase = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(agent.SetDestination(kA));
            w.Frames(1);
        }
    };
    chase(300);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Partial);
    EXPECT_LT(Distance(agent.transform().position(), {kA.x, 0.0f, 0.0f}), 0.6f);  // at the wall

    // Warped away: the same goal, planned from the new place.
    ASSERT_TRUE(agent.Warp({8.0f, 0.0f, -6.0f}));
    chase(1);
    EXPECT_GT(agent.remainingDistance(), 12.0f);
    chase(600);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    EXPECT_LT(Distance(agent.transform().position(), {kA.x, 0.0f, 0.0f}), 0.6f);

    // The gap opens: on the new mesh the goal is reached round the wall's end.
    ASSERT_TRUE(nav().BuildFrom(Yard(), NavBuildSettings{}));
    chase(600);
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    EXPECT_LT(Distance(agent.transform().position(), kA), 0.05f);
}

TEST_F(YardTest, NothingMovesWhileTimeIsFrozen) {
    NavMeshAgent& agent = Agent(kB);
    ASSERT_TRUE(agent.SetDestination(kA));
    w.Frames(30);
    const Vec3 at = agent.transform().position();
    w->time().timeScale = 0.0;
    w.Frames(120);
    EXPECT_EQ(agent.transform().position(), at);
    w->time().timeScale = 1.0;
    w.Frames(5);
    EXPECT_NE(agent.transform().position(), at);
}

TEST_F(YardTest, StopAndResume) {
    NavMeshAgent& agent = Agent(kB);
    ASSERT_TRUE(agent.SetDestination(kA));
    w.Frames(60);
    agent.isStopped = true;
    w.Frames(60);  // slows down at 8 m/s^2: long enough to stand
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    const Vec3 at = agent.transform().position();
    w.Frames(30);
    EXPECT_EQ(agent.transform().position(), at);
    EXPECT_TRUE(agent.hasPath());
    // The villain's strike: velocity to zero and stopped, at once.
    agent.isStopped = false;
    w.Frames(30);
    agent.SetVelocity(Vec3(0.0f));
    agent.isStopped = true;
    w.Frames(1);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    agent.isStopped = false;
    WalkUntilStanding(agent);
    EXPECT_LT(Distance(agent.transform().position(), kA), 0.05f);
}

TEST_F(YardTest, WarpAndPositionsSetByCodeContinueFromThere) {
    NavMeshAgent& agent = Agent(kB);
    ASSERT_TRUE(agent.SetDestination(kA));
    w.Frames(30);
    // Warp: at once, onto the mesh, then on to the same destination from the far side.
    ASSERT_TRUE(agent.Warp({8.0f, 0.7f, 6.0f}));
    EXPECT_NEAR(agent.transform().position().x, 8.0f, 1e-4f);
    EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.11f);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    EXPECT_FALSE(agent.Warp({60.0f, 0.0f, 60.0f}));  // no mesh there: nothing moves
    EXPECT_NEAR(agent.transform().position().x, 8.0f, 1e-4f);
    WalkUntilStanding(agent);
    EXPECT_LT(Distance(agent.transform().position(), kA), 0.05f);

    // The revive places the villain by setting its position; the agent walks on from there.
    ASSERT_TRUE(agent.SetDestination(kB));
    w.Frames(10);
    agent.transform().SetPosition({8.0f, 0.0f, -6.0f});
    w.Frames(1);
    EXPECT_LT(Distance(agent.transform().position(), {8.0f, 0.0f, -6.0f}), 0.1f);
    WalkUntilStanding(agent);
    EXPECT_LT(Distance(agent.transform().position(), kB), 0.05f);
}

TEST_F(YardTest, SpeedChangesAndANewDestinationEachFrame) {
    // A chase: the destination moves every frame and the speed is set every frame.
    NavMeshAgent& agent = Agent(kB);
    Vec3 target{6.0f, 0.0f, -6.0f};
    for (int i = 0; i < 240; ++i) {
        target.z += 0.02f;
        agent.speed = i < 120 ? 0.5f : 4.0f;
        ASSERT_TRUE(agent.SetDestination(target));
        w.Frames(1);
        if (i == 119) {
            const Vec3 v = agent.velocity();
            EXPECT_LE(glm::length(Vec3(v.x, 0, v.z)), 0.5f + 1e-4f);
        }
    }
    const Vec3 v = agent.velocity();
    EXPECT_GT(glm::length(Vec3(v.x, 0, v.z)), 3.9f);
    EXPECT_LE(glm::length(Vec3(v.x, 0, v.z)), 4.0f + 1e-4f);
}

TEST_F(YardTest, OffTheMeshAgentsAndDestinationsAreRefused) {
    NavMeshAgent& far = Agent({60.0f, 0.0f, 60.0f});
    w.Frames(1);
    EXPECT_FALSE(far.isOnNavMesh());
    EXPECT_FALSE(far.SetDestination(kA));
    NavMeshAgent& agent = Agent(kB);
    w.Frames(1);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({60.0f, 0.0f, 60.0f}));
    EXPECT_FALSE(agent.hasPath());
    NavPath path;
    EXPECT_FALSE(nav().CalculatePath(kB, {60.0f, 0.0f, 60.0f}, &path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
}

// A chase through a small house of four rooms joined by doorways, with furniture: the hunter
// follows a walker that wanders between random points. Whenever the hunter has a way to go it
// makes headway (no stall in a corner or a doorway), and it stays on the floor throughout.
TEST(Navigation, ChaseThroughRoomsNeverStalls) {
    World w;
    NavGeometry g;
    g.AddBox({0.0f, -0.1f, 0.0f}, kNoTurn, {20.0f, 0.2f, 20.0f}, true);
    for (const float at : {-10.0f, 10.0f}) {
        g.AddBox({0.0f, 1.25f, at}, kNoTurn, {20.0f, 2.5f, 0.2f}, false);
        g.AddBox({at, 1.25f, 0.0f}, kNoTurn, {0.2f, 2.5f, 20.0f}, false);
    }
    // Inner walls along x = 0 and z = 0, a 1 m doorway in the middle of each half.
    for (const float c : {-8.25f, -1.75f, 1.75f, 8.25f}) {
        g.AddBox({0.0f, 1.25f, c}, kNoTurn, {0.2f, 2.5f, 3.5f}, false);
        g.AddBox({c, 1.25f, 0.0f}, kNoTurn, {3.5f, 2.5f, 0.2f}, false);
    }
    for (const Vec3& table : {Vec3(-5, 0.4f, -5), Vec3(5, 0.4f, 5), Vec3(-5, 0.4f, 6), Vec3(6, 0.4f, -4)})
        g.AddBox(table, kNoTurn, {2.0f, 0.8f, 1.0f}, false);
    ASSERT_TRUE(w->navigation().BuildFrom(g, NavBuildSettings{}));

    GameObject& walkerObject = w.Object("Walker");
    walkerObject.transform().SetPosition({7.0f, 0.0f, 7.0f});
    auto& walker = walkerObject.AddComponent<NavMeshAgent>();
    walker.speed = 1.5f;
    GameObject& hunterObject = w.Object("Hunter");
    hunterObject.transform().SetPosition({-7.0f, 0.0f, -7.0f});
    auto& hunter = hunterObject.AddComponent<NavMeshAgent>();
    hunter.speed = 4.0f;
    hunter.stoppingDistance = 1.0f;
    w->random().Seed(11);

    Vec3 windowStart = hunterObject.transform().position();
    bool hadWayAllWindow = true;
    int stalls = 0, catches = 0;
    for (int frame = 0; frame < 60 * 90; ++frame) {
        if (frame % 240 == 0) {
            Vec3 p;
            ASSERT_TRUE(w->navigation().RandomPoint(&p));
            walker.SetDestination(p);
        }
        hunter.SetDestination(walkerObject.transform().position());
        w.Frames(1);
        const Vec3 at = hunterObject.transform().position();
        Vec3 onFloor;
        ASSERT_TRUE(w->navigation().SamplePosition(at, 0.05f, &onFloor))
            << "off the floor at frame " << frame;
        if (hunter.remainingDistance() < hunter.stoppingDistance + 0.5f) hadWayAllWindow = false;
        if (Distance(at, walkerObject.transform().position()) < 1.6f) ++catches;
        if (frame % 60 == 59) {
            if (hadWayAllWindow && Distance(at, windowStart) < 0.5f) ++stalls;
            windowStart = at;
            hadWayAllWindow = true;
        }
    }
    EXPECT_EQ(stalls, 0);
    EXPECT_GT(catches, 60 * 30);  // most of the time it is on the walker's heels
}

// Two runs of the same inputs walk the same positions, to the bit.
TEST(Navigation, AgentsAreDeterministic) {
    auto run = [] {
        World w;
        EXPECT_TRUE(w->navigation().BuildFrom(Yard(), NavBuildSettings{}));
        GameObject& o = w.Object("Bear");
        o.transform().SetPosition(kB);
        auto& agent = o.AddComponent<NavMeshAgent>();
        std::vector<Vec3> trace;
        w->random().Seed(3);
        for (int i = 0; i < 600; ++i) {
            if (i % 120 == 0) {
                Vec3 p;
                EXPECT_TRUE(w->navigation().RandomPoint(&p));
                agent.SetDestination(p);
            }
            w.Frames(1);
            trace.push_back(o.transform().position());
        }
        return trace;
    };
    const auto a = run();
    const auto b = run();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
}

TEST(Navigation, TheSameTrianglesKeepTheMeshAndBadInputIsRefused) {
    World w;
    Navigation& nav = w->navigation();
    ASSERT_TRUE(nav.BuildFrom(Yard(), NavBuildSettings{}));
    EXPECT_TRUE(nav.lastBuild().full);
    const int polygons = nav.lastBuild().polygons;
    EXPECT_GT(polygons, 0);
    const uint64_t first = nav.generation();
    ASSERT_TRUE(nav.BuildFrom(Yard(), NavBuildSettings{}));
    EXPECT_EQ(nav.generation(), first);  // the same triangles: the mesh in use stays
    NavBuildSettings wider;
    wider.agentRadius = 0.5f;
    ASSERT_TRUE(nav.BuildFrom(Yard(), wider));
    EXPECT_NE(nav.generation(), first);
    const uint64_t second = nav.generation();
    ASSERT_TRUE(nav.BuildFrom(Yard(), NavBuildSettings{}));  // back to the first: the same mesh again
    EXPECT_TRUE(nav.lastBuild().full);
    EXPECT_EQ(nav.lastBuild().polygons, polygons);
    EXPECT_NE(nav.generation(), second);  // another mesh: agents re-place themselves

    NavMesh mesh;
    std::string error;
    EXPECT_FALSE(mesh.Build(NavGeometry{}, NavBuildSettings{}, &error));
    EXPECT_EQ(error, "no geometry");
    NavBuildSettings bad;
    bad.cellSize = 0.0f;
    EXPECT_FALSE(mesh.Build(Yard(), bad, &error));
    EXPECT_EQ(error, "cellSize must be above 0");
    NavGeometry far;  // two floors two kilometres apart: more tiles than a mesh holds
    far.AddBox({0, -0.1f, 0}, kNoTurn, {5, 0.2f, 5}, true);
    far.AddBox({2000, -0.1f, 2000}, kNoTurn, {5, 0.2f, 5}, true);
    EXPECT_FALSE(mesh.Build(far, NavBuildSettings{}, &error));
    EXPECT_EQ(error.rfind("scene too large for the cell size", 0), 0u) << error;
    NavGeometry walls;  // nothing walkable
    walls.AddBox({0, 1, 0}, kNoTurn, {5, 2, 0.3f}, false);
    EXPECT_FALSE(mesh.Build(walls, NavBuildSettings{}, &error));
    EXPECT_FALSE(mesh.valid());
    Vec3 out;
    EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, 10.0f, &out));
    EXPECT_FALSE(mesh.RandomPoint(w->random(), &out));
}

}  // namespace
}  // namespace dh
