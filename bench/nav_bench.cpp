// The navigation mesh of the largest shipped level (the one with the most collider triangles, as the
// level start leaves it) and of a 60 m x 60 m house (outer walls, a grid of 36 rooms joined by
// doorways, some doors shut, furniture in every room): their build times, and nearest-point and path
// queries per second through our API next to the same queries made directly on Detour, on the
// house's mesh. Goals: a build under 100 ms; our queries within 1.2x of raw Detour.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "app/game_classes.h"
#include "engine/navigation_raw.h"
#include "engine/navigation_scene.h"
#include "engine/prefs_store.h"
#include "engine/scene_loader.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/services.h"

namespace dh {
namespace {

constexpr float kSide = 60.0f;
constexpr int kRooms = 6;  // per side
constexpr float kRoom = kSide / kRooms;
constexpr float kWallHeight = 2.8f;
constexpr float kWall = 0.2f;
constexpr float kDoor = 1.2f;
const Quat kNoTurn{1.0f, 0.0f, 0.0f, 0.0f};

NavGeometry House() {
    NavGeometry g;
    const float half = kSide * 0.5f;
    const float h = kWallHeight * 0.5f;
    g.AddBox({0.0f, -0.1f, 0.0f}, kNoTurn, {kSide, 0.2f, kSide}, true);
    g.AddBox({0.0f, h, -half}, kNoTurn, {kSide, kWallHeight, kWall}, false);
    g.AddBox({0.0f, h, half}, kNoTurn, {kSide, kWallHeight, kWall}, false);
    g.AddBox({-half, h, 0.0f}, kNoTurn, {kWall, kWallHeight, kSide}, false);
    g.AddBox({half, h, 0.0f}, kNoTurn, {kWall, kWallHeight, kSide}, false);
    // Inner walls on the room grid, each room side with a doorway in its middle; every seventh
    // doorway has its door shut (a leaf standing in it).
    const float piece = (kRoom - kDoor) * 0.5f;
    int doorway = 0;
    for (int line = 1; line < kRooms; ++line) {
        const float at = -half + line * kRoom;
        for (int cell = 0; cell < kRooms; ++cell) {
            const float from = -half + cell * kRoom;
            const float mid = from + kRoom * 0.5f;
            for (const float c : {from + piece * 0.5f, from + kRoom - piece * 0.5f}) {
                g.AddBox({at, h, c}, kNoTurn, {kWall, kWallHeight, piece}, false);
                g.AddBox({c, h, at}, kNoTurn, {piece, kWallHeight, kWall}, false);
            }
            if (++doorway % 7 == 0) g.AddBox({at, 1.05f, mid}, kNoTurn, {0.05f, 2.1f, kDoor}, false);
            if (++doorway % 7 == 0) g.AddBox({mid, 1.05f, at}, kNoTurn, {kDoor, 2.1f, 0.05f}, false);
        }
    }
    // A table and a cupboard in every room.
    for (int i = 0; i < kRooms; ++i)
        for (int j = 0; j < kRooms; ++j) {
            const float x = -half + (i + 0.5f) * kRoom, z = -half + (j + 0.5f) * kRoom;
            g.AddBox({x + 1.0f, 0.45f, z - 1.5f}, kNoTurn, {1.6f, 0.9f, 0.9f}, false);
            g.AddBox({x - 3.5f, 1.0f, z + 3.5f}, kNoTurn, {1.2f, 2.0f, 0.6f}, false);
        }
    return g;
}

const NavMesh& SharedMesh() {
    static const NavMesh mesh = [] {
        NavMesh m;
        if (!m.Build(House(), NavBuildSettings{})) std::abort();
        return m;
    }();
    return mesh;
}

struct Query {
    Vec3 from, to, probe;
};

// Pairs of points on the mesh and a probe half a metre above and beside the first, the same for
// both sides of each comparison.
const std::vector<Query>& Queries() {
    static const std::vector<Query> queries = [] {
        std::vector<Query> out;
        Random random(42);
        for (int i = 0; i < 1024; ++i) {
            Query q;
            SharedMesh().RandomPoint(random, &q.from);
            SharedMesh().RandomPoint(random, &q.to);
            q.probe = q.from + Vec3(0.3f, 0.5f, -0.2f);
            out.push_back(q);
        }
        return out;
    }();
    return queries;
}

// The colliders of level `level` once its first frame has run, as the game builds its mesh from.
NavGeometry ShippedLevel(int level) {
    RegisterGameClasses();
    Engine e;
    e.SetContentDir(DH_CONTENT_DIR);
    e.SetPrefs(MakeMemoryPrefStore());
    e.prefs().SetInt("level", level);
    e.prefs().SetInt("levelUnlock", level);
    RegisterContentScenes(e, (std::filesystem::path(DH_CONTENT_DIR) / "scenes").string());
    e.LoadAdditive("Persistent");
    e.StartWith("GamePlay");
    e.Frame(1.0 / 60.0);
    return GeometryOf(CollectSources(e));
}

void BM_BuildLargestShippedLevel(benchmark::State& state) {
    int largest = 0;
    NavGeometry geometry;
    for (int level = 1; level <= 15; ++level) {
        NavGeometry g = ShippedLevel(level);
        if (g.triangleCount() > geometry.triangleCount()) {
            geometry = std::move(g);
            largest = level;
        }
    }
    int polygons = 0;
    for (auto _ : state) {
        NavMesh mesh;
        if (!mesh.Build(geometry, NavBuildSettings{})) state.SkipWithError("build failed");
        polygons = mesh.polygonCount();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["level"] = largest;
    state.counters["polygons"] = polygons;
    state.counters["triangles"] = geometry.triangleCount();
}
BENCHMARK(BM_BuildLargestShippedLevel)->Unit(benchmark::kMillisecond);

void BM_BuildHouse(benchmark::State& state) {
    const NavGeometry house = House();
    int polygons = 0;
    for (auto _ : state) {
        NavMesh mesh;
        if (!mesh.Build(house, NavBuildSettings{})) state.SkipWithError("build failed");
        polygons = mesh.polygonCount();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
    state.counters["triangles"] = house.triangleCount();
}
BENCHMARK(BM_BuildHouse)->Unit(benchmark::kMillisecond);

void BM_SamplePosition_Ours(benchmark::State& state) {
    const NavMesh& mesh = SharedMesh();
    const auto& qs = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        Vec3 out;
        benchmark::DoNotOptimize(mesh.SamplePosition(qs[i++ & 1023].probe, 2.0f, &out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePosition_Ours);

void BM_SamplePosition_Detour(benchmark::State& state) {
    const NavMesh& mesh = SharedMesh();
    const auto& qs = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        Vec3 out;
        benchmark::DoNotOptimize(RawDetourNearest(mesh, qs[i++ & 1023].probe, 2.0f, &out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePosition_Detour);

void BM_CalculatePath_Ours(benchmark::State& state) {
    const NavMesh& mesh = SharedMesh();
    const auto& qs = Queries();
    NavPath path;
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = qs[i++ & 1023];
        benchmark::DoNotOptimize(mesh.CalculatePath(q.from, q.to, &path));
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatePath_Ours);

void BM_CalculatePath_Detour(benchmark::State& state) {
    const NavMesh& mesh = SharedMesh();
    const auto& qs = Queries();
    std::vector<float> corners(256 * 3);
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = qs[i++ & 1023];
        benchmark::DoNotOptimize(RawDetourPath(mesh, q.from, q.to, corners.data(), 256));
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatePath_Detour);

// The per-frame check of the scene's colliders, in a gameplay-sized scene: 15 level roots of 200
// box colliders each, one root active, one agent standing on it. Figures are per frame, the
// engine's own frame work included, next to the same frame with no agent.
void BM_FrameWithColliderCheck(benchmark::State& state) {
    const bool withAgent = state.range(0) != 0;
    Engine e;
    e.SetPhysics(nullptr);
    for (int level = 0; level < 15; ++level) {
        GameObject& root = e.CreateObject("Level" + std::to_string(level));
        root.SetActive(level == 0);
        GameObject& floor = root.CreateChild("Floor");
        auto& ground = floor.AddComponent<BoxCollider>();
        ground.size = {60.0f, 0.2f, 60.0f};
        ground.walkable = true;
        floor.transform().SetLocalPosition({0.0f, -0.1f, 0.0f});
        for (int i = 1; i < 200; ++i) {
            GameObject& crate = root.CreateChild("Crate" + std::to_string(i));
            crate.transform().SetLocalPosition({-28.0f + (i % 14) * 4.0f, 0.5f, -28.0f + (i / 14) * 4.0f});
            crate.AddComponent<BoxCollider>();
        }
    }
    GameObject& bear = e.CreateObject("Bear");
    bear.transform().SetPosition({1.0f, 0.0f, 1.0f});
    if (withAgent) bear.AddComponent<NavMeshAgent>();
    e.Frame(1.0 / 60.0);  // builds the mesh
    for (auto _ : state) e.Frame(1.0 / 60.0);
    state.counters["colliders"] = 15 * 200;
}
// Argument 0: the same frame without an agent (nothing asks for the mesh), the engine's floor.
BENCHMARK(BM_FrameWithColliderCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dh

BENCHMARK_MAIN();
