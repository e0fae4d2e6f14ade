// The navigation mesh of a scene file: built from its colliders when the scene is placed, rebuilt
// when a barrier goes or a door has swung open, and walked by the agent the file declares.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/navigation_scene.h"
#include "engine/scene_loader.h"
#include "fixture.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace dh {
namespace {

using test::World;

// A 20 x 20 m floor split by a wall along z = 0 with two ways through: a gap at x > 6 closed by a
// barrier, and a doorway from x = 2 to 3.2 closed by a door leaf on a hinge at x = 2. Neither the
// trigger volume, nor the kinematic crate, nor the villain's own collider may carve the mesh.
const char* kScene = R"({
  "objects": [
    { "name": "Settings", "components": [ { "type": "NavMeshSettings", "fields": { "agentRadius": 0.25 } } ] },
    { "name": "Floor", "position": [0, -0.1, 0], "components": [
        { "type": "BoxCollider", "fields": { "size": [20, 0.2, 20], "walkable": true } } ] },
    { "name": "WallWest", "position": [-4, 1.25, 0], "components": [
        { "type": "BoxCollider", "fields": { "size": [12, 2.5, 0.2] } } ] },
    { "name": "WallMiddle", "position": [4.6, 1.25, 0], "components": [
        { "type": "BoxCollider", "fields": { "size": [2.8, 2.5, 0.2] } } ] },
    { "name": "Barrier", "position": [8, 1.25, 0], "components": [
        { "type": "BoxCollider", "fields": { "size": [4, 2.5, 0.2] } } ] },
    { "name": "Door", "position": [2, 0, 0], "components": [
        { "type": "Animator", "fields": {
            "parameters": [ { "name": "DoorOpen" } ],
            "clips": [ { "name": "Open", "param": "DoorOpen", "length": 1,
                         "tracks": [ { "target": "./Hinge", "property": "Rotation", "to": [0, 90, 0] } ] } ] } } ],
      "children": [ { "name": "Hinge", "components": [
          { "type": "BoxCollider", "fields": { "center": [0.6, 1.1, 0], "size": [1.2, 2.2, 0.1] } } ] } ] },
    { "name": "Zone", "position": [-5, 1, 5], "components": [
        { "type": "BoxCollider", "fields": { "size": [3, 2, 3], "isTrigger": true } } ] },
    { "name": "Crate", "position": [-5, 1, -5], "components": [
        { "type": "BoxCollider", "fields": { "size": [3, 2, 3], "isKinematic": true } } ] },
    { "name": "Bear", "position": [2.6, 0, -3], "components": [
        { "type": "NavMeshAgent", "fields": { "speed": 2, "stoppingDistance": 0.2 } },
        { "type": "CapsuleCollider", "fields": { "center": [0, 1, 0], "radius": 0.4, "height": 2 } } ] }
  ]
})";

const Vec3 kSouth{2.6f, 0.0f, -3.0f};
const Vec3 kNorth{2.6f, 0.0f, 3.0f};

class SceneNavTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Json scene = Json::parse(kScene);
        w->RegisterScene(
            "Yard", [scene](Engine& e, StagedScene& s) { BuildSceneFromJson(e, scene, "Yard.json", "", s); });
        w->StartWith("Yard");
        w.Frames(1);
    }
    Navigation& nav() { return w->navigation(); }
    NavPathStatus PathStatus(const Vec3& from, const Vec3& to) {
        NavPath path;
        nav().CalculatePath(from, to, &path);
        return path.status;
    }
    World w;
};

TEST_F(SceneNavTest, BuiltFromTheStaticSolidCollidersWithTheSceneSettings) {
    EXPECT_TRUE(nav().mesh().valid());
    EXPECT_FLOAT_EQ(nav().mesh().settings().agentRadius, 0.25f);
    // Both ways are closed: the far side is not reached.
    EXPECT_EQ(PathStatus(kSouth, kNorth), NavPathStatus::Partial);
    // Triggers, kinematic bodies and the agent's own collider leave the floor walkable.
    for (const Vec3& p : {Vec3(-5, 0, 5), Vec3(-5, 0, -5), kSouth}) {
        Vec3 hit;
        ASSERT_TRUE(nav().SamplePosition(p, 0.1f, &hit)) << p.x << " " << p.z;
        EXPECT_LT(Distance(hit, p), 0.01f);
    }
    // The build is timed on a perf line, never in the engine log.
    EXPECT_FALSE(w.LoggedContaining("navmesh"));
}

TEST_F(SceneNavTest, SwitchingABarrierOffRebuildsAtOnce) {
    const uint64_t before = nav().generation();
    w->FindPath("Barrier")->SetActive(false);
    w.Frames(1);
    EXPECT_NE(nav().generation(), before);
    EXPECT_EQ(PathStatus(kSouth, kNorth), NavPathStatus::Complete);
    NavPath path;
    nav().CalculatePath(kSouth, kNorth, &path);
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        const Vec3 a = path.corners[i - 1], b = path.corners[i];
        if ((a.z < 0.0f) != (b.z < 0.0f)) {
            EXPECT_GT(a.x + (b.x - a.x) * (a.z / (a.z - b.z)), 6.2f);
        }
    }

    // The agent the scene declares takes the new way.
    auto* bear = w->FindPath("Bear")->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(bear->SetDestination(kNorth));
    w.Seconds(12.0);
    EXPECT_EQ(bear->velocity(), Vec3(0.0f));
    EXPECT_LE(Distance(bear->transform().position(), kNorth), 0.21f);
}

TEST_F(SceneNavTest, DoorLeafSwingsWithItsColliderAndTheMeshFollowsOnceItStands) {
    PhysicsSystem* physics = w->physics();
    ASSERT_NE(physics, nullptr);
    const Vec3 eye{2.6f, 1.0f, -2.0f};
    auto hit = physics->Raycast(eye, {0, 0, 1}, 4.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "Hinge");
    EXPECT_EQ(PathStatus(kSouth, kNorth), NavPathStatus::Partial);

    auto* anim = w->FindPath("Door")->GetComponent<Animator>();
    const uint64_t closed = nav().generation();
    anim->SetBool("DoorOpen", true);
    for (int i = 0; i < 30; ++i) {  // half a second: swinging, no rebuild
        w.Frames(1);
        EXPECT_EQ(nav().generation(), closed) << "frame " << i;
    }
    w.Frames(40);  // the clip has ended and the leaf stood still for a frame: one rebuild
    const uint64_t open = nav().generation();
    EXPECT_EQ(open, closed + 1);
    w.Frames(10);
    EXPECT_EQ(nav().generation(), open);

    EXPECT_FALSE(physics->Raycast(eye, {0, 0, 1}, 4.0f).has_value());  // the collider swung away
    NavPath path;
    ASSERT_TRUE(nav().CalculatePath(kSouth, kNorth, &path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_LT(path.Length(), 6.5f);  // straight through the doorway
}

TEST_F(SceneNavTest, AReloadKeepsTheMeshAndABarrierChangesOnlyItsTiles) {
    const int polygons = nav().lastBuild().polygons;
    const uint64_t first = nav().generation();
    w->LoadScene("Yard");
    w.Frames(2);
    EXPECT_EQ(nav().generation(), first);  // the same colliders: the same mesh stays in use
    EXPECT_TRUE(w->FindPath("Bear")->GetComponent<NavMeshAgent>()->isOnNavMesh());

    const int tiles = nav().lastBuild().tiles;
    w->FindPath("Barrier")->SetActive(false);  // another mesh, in the tiles around the barrier...
    w.Frames(1);
    EXPECT_FALSE(nav().lastBuild().full);
    EXPECT_GT(nav().lastBuild().tiles, 0);
    EXPECT_LT(nav().lastBuild().tiles, tiles);
    w->LoadScene("Yard");  // ...and back to the first, built whole
    w.Frames(2);
    EXPECT_TRUE(nav().lastBuild().full);
    EXPECT_EQ(nav().lastBuild().polygons, polygons);
    EXPECT_EQ(PathStatus(kSouth, kNorth), NavPathStatus::Partial);
}

// The answers a mesh gives over the yard: the nearest points on a half-metre grid and paths
// between a few of them.
std::vector<Vec3> Answers(const NavMesh& mesh) {
    std::vector<Vec3> out;
    for (float x = -10.0f; x <= 10.0f; x += 0.5f)
        for (float z = -10.0f; z <= 10.0f; z += 0.5f) {
            Vec3 hit(-99.0f);
            mesh.SamplePosition({x, 0.3f, z}, 1.0f, &hit);
            out.push_back(hit);
        }
    NavPath path;
    for (const Vec3& to : {kNorth, Vec3(9, 0, 9), Vec3(-9, 0, 4), Vec3(8, 0, -8)}) {
        mesh.CalculatePath(kSouth, to, &path);
        out.insert(out.end(), path.corners.begin(), path.corners.end());
        out.push_back(Vec3(static_cast<float>(path.status)));
    }
    return out;
}

TEST_F(SceneNavTest, TilesUpdatedAfterEachChangeAnswerAsAWholeBuildOfTheSceneThen) {
    auto* anim = w->FindPath("Door")->GetComponent<Animator>();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"barrier off", [&] { w->FindPath("Barrier")->SetActive(false); }},
        {"door open", [&] { anim->SetBool("DoorOpen", true); }},
        {"wall moved", [&] { w->FindPath("WallMiddle")->transform().SetPosition({4.6f, 1.25f, 2.0f}); }},
        {"barrier on", [&] { w->FindPath("Barrier")->SetActive(true); }},
        {"wall gone", [&] { w->Destroy(*w->FindPath("WallWest")); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        w.Frames(90);  // the door's clip runs a second
        NavMesh whole;
        ASSERT_TRUE(whole.Build(GeometryOf(CollectSources(w.engine())), nav().mesh().settings())) << what;
        EXPECT_FALSE(nav().lastBuild().full) << what;
        EXPECT_EQ(nav().mesh().polygonCount(), whole.polygonCount()) << what;
        EXPECT_EQ(Answers(nav().mesh()), Answers(whole)) << what;
    }
    EXPECT_EQ(PathStatus(kSouth, kNorth), NavPathStatus::Complete);  // through the open door
}

// A barrier switched on and off again: from the second time on, its tiles are copied from the
// builds of the same input before, and the mesh answers as a whole build of the scene then.
TEST_F(SceneNavTest, TilesOfAnInputSeenBeforeAreCopiedAndAnswerAsAWholeBuild) {
    GameObject* barrier = w->FindPath("Barrier");
    for (int i = 0; i < 6; ++i) {
        barrier->SetActive(!barrier->activeSelf());
        w.Frames(1);
        const NavBuildStats stats = nav().lastBuild();
        EXPECT_FALSE(stats.full) << i;
        EXPECT_GT(stats.tiles, 0) << i;
        // The first switch builds; the scene's first state was built whole (and kept) before.
        EXPECT_EQ(stats.reused, i == 0 ? 0 : stats.tiles) << i;
        NavMesh whole;
        ASSERT_TRUE(whole.Build(GeometryOf(CollectSources(w.engine())), nav().mesh().settings())) << i;
        EXPECT_EQ(nav().mesh().polygonCount(), whole.polygonCount()) << i;
        EXPECT_EQ(Answers(nav().mesh()), Answers(whole)) << i;
    }
    EXPECT_EQ(PathStatus(kSouth, kNorth), NavPathStatus::Partial);  // on again after six switches
}

// Between two changes to the scene only the colliders that can take part are read each frame;
// every way a collider comes, goes, moves or changes must still reach the mesh as a whole scan of
// the scene's colliders would take it in.
TEST(SceneNav, EveryKindOfColliderChangeReachesTheMesh) {
    World w;
    auto box = [&](const char* name, GameObject* parent, Vec3 at, Vec3 size) -> BoxCollider& {
        GameObject& o = w.Object(name, parent);
        o.transform().SetPosition(at);
        auto& c = o.AddComponent<BoxCollider>();
        c.size = size;
        return c;
    };
    box("Floor", nullptr, {0, -0.1f, 0}, {20, 0.2f, 20}).walkable = true;
    GameObject& other = w.Object("OtherLevel");  // a level not being played, its crates off
    auto& far = box("FarCrate", &other, {-6, 0.5f, -6}, {2, 1, 2});
    box("GoneCrate", &other, {6, 0.5f, -6}, {2, 1, 2});
    other.SetActive(false);
    auto& crate = box("Crate", nullptr, {-6, 0.5f, 6}, {2, 1, 2});
    auto& wall = box("Wall", nullptr, {0, 1.25f, 0}, {12, 2.5f, 0.2f});
    auto& pillar = box("Pillar", nullptr, {6, 1, 6}, {1, 2, 1});
    GameObject& shed = w.Object("Shed");
    shed.SetActive(false);
    GameObject& bear = w.Object("Bear");
    bear.transform().SetPosition({2.6f, 0, -3});
    bear.AddComponent<NavMeshAgent>();
    w.Frames(2);
    ASSERT_TRUE(w->navigation().mesh().valid());

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a level switched on", [&] { other.SetActive(true); }},
        {"a collider disabled", [&] { wall.SetEnabled(false); }},
        {"and enabled again", [&] { wall.SetEnabled(true); }},
        {"made a trigger", [&] { crate.isTrigger = true; }},
        {"made kinematic", [&] { pillar.isKinematic = true; }},
        {"made walkable", [&] { wall.walkable = true; }},
        {"resized", [&] { wall.size = {6, 2.5f, 0.2f}; }},
        {"moved under an inactive parent", [&] { crate.isTrigger = false, crate.gameObject().SetParent(&shed); }},
        {"the level off, a crate moved in it", [&] {
             other.SetActive(false);
             far.transform().SetPosition({-2, 0.5f, -6});
         }},
        {"a collider made in it", [&] { box("NewCrate", &other, {2, 0.5f, -6}, {2, 1, 2}); }},
        {"one destroyed in it", [&] { w->Destroy(*other.children().at(1)); }},
        {"the level on again", [&] { other.SetActive(true); }},
        {"the shed on", [&] { shed.SetActive(true); }},
        {"a live one destroyed", [&] { w->Destroy(wall); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        w.Frames(3);  // a move is taken in once it has stood still for a frame
        NavMesh whole;
        ASSERT_TRUE(whole.Build(GeometryOf(CollectSources(w.engine())), w->navigation().mesh().settings())) << what;
        EXPECT_EQ(w->navigation().mesh().polygonCount(), whole.polygonCount()) << what;
        EXPECT_EQ(Answers(w->navigation().mesh()), Answers(whole)) << what;
    }
}

// Colliders the grid cannot hold (a size past any floor, not a finite number, a tower kilometres
// tall) are left out and named in the log, once; the mesh of the rest is built.
TEST(SceneNav, AColliderTheGridCannotHoldIsLeftOutAndNamed) {
    struct Case {
        const char* name;
        Vec3 size;
        Vec3 position;
        const char* why;
    };
    const Case cases[] = {
        {"Huge", {3.4e38f, 1.0f, 3.4e38f}, {0, 0.5f, 0}, "across"},
        {"Endless", {INFINITY, 1.0f, 1.0f}, {0, 0.5f, 0}, "not a finite number"},
        {"Lost", {1.0f, 1.0f, 1.0f}, {NAN, 0.5f, 0}, "not a finite number"},
        {"Tower", {1.0f, 5000.0f, 1.0f}, {0, 2500.0f, 0}, "tall"},
    };
    for (const Case& c : cases) {
        World w;
        GameObject& floor = w.Object("Floor");
        auto& ground = floor.AddComponent<BoxCollider>();
        ground.size = {10, 0.2f, 10};
        ground.walkable = true;
        floor.transform().SetPosition({0, -0.1f, 0});
        GameObject& bad = w.Object(c.name);
        bad.AddComponent<BoxCollider>().size = c.size;
        bad.transform().SetPosition(c.position);
        w.Frames(1);
        NavPath path;
        ASSERT_TRUE(w->navigation().CalculatePath({-4, 0, -4}, {4, 0, 4}, &path)) << c.name;
        EXPECT_EQ(path.status, NavPathStatus::Complete) << c.name;
        int named = 0;
        for (const std::string& line : w.log())
            if (line.find("navmesh: left out " + std::string(c.name) + ": ") == 0) {
                ++named;
                EXPECT_NE(line.find(c.why), std::string::npos) << line;
            }
        EXPECT_EQ(named, 1) << c.name;
        floor.transform().SetPosition({0.5f, -0.1f, 0});  // another build: not named again
        w.Frames(2);
        EXPECT_TRUE(w->navigation().mesh().valid()) << c.name;
        named = 0;
        for (const std::string& line : w.log()) named += line.find("navmesh: left out") == 0 ? 1 : 0;
        EXPECT_EQ(named, 1) << c.name;
    }
}

// Worlds built in code: colliders made after the first use of the mesh are taken in, and only
// those that take part cause a build.
TEST(SceneNav, CollidersMadeByCodeAreTakenIn) {
    World w;
    GameObject& bear = w.Object("Bear");
    auto& agent = bear.AddComponent<NavMeshAgent>();
    w.Frames(1);
    EXPECT_FALSE(agent.isOnNavMesh());  // nothing to stand on yet
    const uint64_t empty = w->navigation().generation();

    GameObject& lamp = w.Object("Lamp");  // no collider: nothing to build
    lamp.SetActive(false);
    auto& off = lamp.AddComponent<BoxCollider>();
    off.size = {1, 1, 1};
    w.Frames(1);
    EXPECT_EQ(w->navigation().generation(), empty);

    GameObject& floor = w.Object("Floor");
    floor.SetActive(false);
    auto& box = floor.AddComponent<BoxCollider>();
    box.size = {10, 0.2f, 10};
    box.walkable = true;
    floor.transform().SetPosition({0, -0.1f, 0});
    floor.SetActive(true);
    w.Frames(1);
    EXPECT_NE(w->navigation().generation(), empty);
    EXPECT_TRUE(agent.isOnNavMesh());
    ASSERT_TRUE(agent.SetDestination({3, 0, 3}));
    w.Seconds(3.0);
    EXPECT_LT(Distance(bear.transform().position(), {3, 0, 3}), 0.01f);

    // A collider carried below the agent's object leaves the floor under it walkable.
    GameObject& bag = w.Object("Bag", &w.Object("Hand", &bear));
    bag.AddComponent<BoxCollider>().size = {1, 1, 1};
    bag.transform().SetPosition({3, 0.5f, 3});
    w.Frames(2);
    Vec3 under;
    ASSERT_TRUE(w->navigation().SamplePosition({3, 0.3f, 3}, 0.5f, &under));
    EXPECT_LT(Distance(under, {3, 0, 3}), 0.05f);

    // Switching the lamp's collider on makes it an obstacle at once.
    const uint64_t before = w->navigation().generation();
    lamp.SetActive(true);
    w.Frames(1);
    EXPECT_NE(w->navigation().generation(), before);
    Vec3 hit;
    ASSERT_TRUE(w->navigation().SamplePosition({0, 0, 0}, 2.0f, &hit));
    EXPECT_GT(glm::length(Vec3(hit.x, 0, hit.z)), 0.5f + 0.25f);  // pushed off the lamp by the radius
}

}  // namespace
}  // namespace dh
