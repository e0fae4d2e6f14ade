// Navigation builds and queries. The shipped levels: each level's full build, and in the level with
// the largest walkable area (as its first frame leaves it) a door switched off and on again, the
// update of the tiles it reaches; goals: a full build of the slowest level under 20 ms, a door's
// update under 2 ms. A 60 m x 60 m house (outer walls, a grid of 36 rooms joined by doorways, some
// doors shut, furniture in every room): its build, and nearest-point and path queries through our
// API next to the same queries made directly on Detour, on the house's mesh and the largest
// level's; goal: our queries within 1.2x of raw Detour. Every query pair is also compared answer for
// answer, and the share that agree is reported. A chase frame in the house, the player out of
// reach and walking.
//
// Runs with interleaved repetitions by default (a ratio on this shared machine swings without
// them) and prints the median ratio of each of our queries to Detour's at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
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

// Level `level` once its first frame has run, as the game builds its mesh from.
struct Level {
    Engine engine;
    explicit Level(int level) {
        RegisterGameClasses();
        engine.SetContentDir(DH_CONTENT_DIR);
        engine.SetPrefs(MakeMemoryPrefStore());
        engine.prefs().SetInt("level", level);
        engine.prefs().SetInt("levelUnlock", level);
        RegisterContentScenes(engine, (std::filesystem::path(DH_CONTENT_DIR) / "scenes").string());
        engine.LoadAdditive("Persistent");
        engine.StartWith("GamePlay");
        engine.Frame(1.0 / 60.0);
    }
    NavGeometry Geometry() { return GeometryOf(CollectSources(engine)); }
};

struct LevelFigures {
    NavGeometry geometry;
    float area = 0.0f;  // m² of walkable surface
};

const std::vector<LevelFigures>& ShippedLevels() {
    static const std::vector<LevelFigures> levels = [] {
        std::vector<LevelFigures> out(16);
        for (int level = 1; level <= 15; ++level) {
            LevelFigures& f = out[static_cast<std::size_t>(level)];
            f.geometry = Level(level).Geometry();
            NavMesh mesh;
            if (mesh.Build(f.geometry, NavBuildSettings{})) f.area = WalkableArea(mesh);
        }
        return out;
    }();
    return levels;
}

int LargestLevel() {
    const auto& levels = ShippedLevels();
    int largest = 1;
    for (int level = 2; level <= 15; ++level)
        if (levels[static_cast<std::size_t>(level)].area > levels[static_cast<std::size_t>(largest)].area)
            largest = level;
    return largest;
}

void BuildLevel(benchmark::State& state, int level) {
    const LevelFigures& f = ShippedLevels()[static_cast<std::size_t>(level)];
    int polygons = 0;
    for (auto _ : state) {
        NavMesh mesh;
        if (!mesh.Build(f.geometry, NavBuildSettings{})) state.SkipWithError("build failed");
        polygons = mesh.polygonCount();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["level"] = level;
    state.counters["area_m2"] = f.area;
    state.counters["polygons"] = polygons;
    state.counters["triangles"] = f.geometry.triangleCount();
}

void BM_BuildShippedLevel(benchmark::State& state) {
    BuildLevel(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_BuildShippedLevel)->DenseRange(1, 15)->Unit(benchmark::kMillisecond)->MinTime(0.1)->MeasureProcessCPUTime();

void BM_BuildLargestShippedLevel(benchmark::State& state) {
    BuildLevel(state, LargestLevel());
}
BENCHMARK(BM_BuildLargestShippedLevel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The door of a level to switch: an obstacle named as a door, else the obstacle nearest the middle
// of the level's floor.
GameObject* DoorOf(Engine& e) {
    const std::vector<NavSource> sources = CollectSources(e);
    NavBounds floor;
    for (const NavSource& s : sources)
        if (s.role == NavRole::Walkable) floor.Add(s.collider->gameObject().transform().position());
    const Vec3 middle = (floor.lo + floor.hi) * 0.5f;
    const GameObject* best = nullptr;
    float nearest = INFINITY;
    for (const NavSource& s : sources) {
        if (s.role != NavRole::Obstacle) continue;
        const GameObject& o = s.collider->gameObject();
        if (o.name().find("Door") != std::string::npos) {
            best = &o;
            break;
        }
        if (const float d = Distance(o.transform().position(), middle); d < nearest) {
            nearest = d;
            best = &o;
        }
    }
    return best ? e.FindPath(best->Path()) : nullptr;
}

// A navigation of the bench's own over the level's scene, so that only its update is timed: the
// frames in between (the villain walking on the engine's own mesh) are not. Argument 0: the door
// switched off and on again, the same two inputs over and over (after the first two updates its
// tiles are copies of earlier builds); 1: only the switching on is timed, each time a tenth of a
// millimetre further along, so that every timed update builds its tiles anew.
void BM_DoorToggleLargestShippedLevel(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    const int level = LargestLevel();
    Level l(level);
    Navigation nav(l.engine);
    nav.mesh();  // the full build
    GameObject* door = DoorOf(l.engine);
    if (!door) {
        state.SkipWithError("no door");
        return;
    }
    const Vec3 at = door->transform().position();
    int tiles = 0, step = 0;
    double full = 0.0, reused = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh) {
            door->SetActive(false);
            l.engine.Frame(1.0 / 60.0);
            nav.mesh();
            door->transform().SetPosition(at + Vec3(1e-4f * static_cast<float>(++step % 4000), 0.0f, 0.0f));
        }
        door->SetActive(!door->activeSelf());
        l.engine.Frame(1.0 / 60.0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(nav.mesh().polygonCount());
        tiles = nav.lastBuild().tiles;
        full += nav.lastBuild().full ? 1.0 : 0.0;
        reused += nav.lastBuild().reused;
    }
    state.counters["level"] = level;
    state.counters["tiles"] = tiles;
    state.counters["full_builds"] = full;
    state.counters["reused"] = benchmark::Counter(reused, benchmark::Counter::kAvgIterations);
    state.SetLabel(door->Path());
}
BENCHMARK(BM_DoorToggleLargestShippedLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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

// The mesh the query benchmarks run on: 0 the house, 1 the largest shipped level.
const NavMesh& QueryMesh(int which) {
    static const NavMesh level = [] {
        NavMesh m;
        if (!m.Build(ShippedLevels()[static_cast<std::size_t>(LargestLevel())].geometry, NavBuildSettings{}))
            std::abort();
        return m;
    }();
    return which == 0 ? SharedMesh() : level;
}

const std::vector<Query>& QueriesOn(int which) {
    static const std::vector<Query> level = [] {
        std::vector<Query> out;
        Random random(42);
        for (int i = 0; i < 1024; ++i) {
            Query q;
            QueryMesh(1).RandomPoint(random, &q.from);
            QueryMesh(1).RandomPoint(random, &q.to);
            q.probe = q.from + Vec3(0.3f, 0.5f, -0.2f);
            out.push_back(q);
        }
        return out;
    }();
    return which == 0 ? Queries() : level;
}

bool Near(const Vec3& a, const Vec3& b) {
    return Distance(a, b) <= 1e-4f;
}

// The share of queries where ours and Detour's give the same answer. A nearest point ours refuses
// agrees when Detour's lies outside the sphere (ours searches a sphere, Detour a cube).
double NearestAgreement(int which) {
    const NavMesh& mesh = QueryMesh(which);
    int agree = 0;
    for (const Query& q : QueriesOn(which)) {
        Vec3 ours, raw;
        const bool a = mesh.SamplePosition(q.probe, 2.0f, &ours);
        const bool b = RawDetourNearest(mesh, q.probe, 2.0f, &raw);
        if (a ? b && Near(ours, raw) : !b || Distance(raw, q.probe) > 2.0f) ++agree;
    }
    return agree / 1024.0;
}

double PathAgreement(int which) {
    const NavMesh& mesh = QueryMesh(which);
    std::vector<float> corners(256 * 3);
    NavPath path;
    int agree = 0;
    for (const Query& q : QueriesOn(which)) {
        mesh.CalculatePath(q.from, q.to, &path);
        const int n = RawDetourPath(mesh, q.from, q.to, corners.data(), 256);
        bool same = n == static_cast<int>(path.corners.size());
        for (int i = 0; same && i < n; ++i) same = Near(path.corners[static_cast<std::size_t>(i)],
                        Vec3(corners[static_cast<std::size_t>(i) * 3], corners[static_cast<std::size_t>(i) * 3 + 1],
                             corners[static_cast<std::size_t>(i) * 3 + 2]));
        agree += same ? 1 : 0;
    }
    return agree / 1024.0;
}

void BM_SamplePosition_Ours(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const NavMesh& mesh = QueryMesh(which);
    const auto& qs = QueriesOn(which);
    std::size_t i = 0;
    for (auto _ : state) {
        Vec3 out;
        benchmark::DoNotOptimize(mesh.SamplePosition(qs[i++ & 1023].probe, 2.0f, &out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["agreement"] = NearestAgreement(which);
}
BENCHMARK(BM_SamplePosition_Ours)->Arg(0)->Arg(1);

void BM_SamplePosition_Detour(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const NavMesh& mesh = QueryMesh(which);
    const auto& qs = QueriesOn(which);
    std::size_t i = 0;
    for (auto _ : state) {
        Vec3 out;
        benchmark::DoNotOptimize(RawDetourNearest(mesh, qs[i++ & 1023].probe, 2.0f, &out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePosition_Detour)->Arg(0)->Arg(1);

void BM_CalculatePath_Ours(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const NavMesh& mesh = QueryMesh(which);
    const auto& qs = QueriesOn(which);
    NavPath path;
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = qs[i++ & 1023];
        benchmark::DoNotOptimize(mesh.CalculatePath(q.from, q.to, &path));
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["agreement"] = PathAgreement(which);
}
BENCHMARK(BM_CalculatePath_Ours)->Arg(0)->Arg(1);

void BM_CalculatePath_Detour(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const NavMesh& mesh = QueryMesh(which);
    const auto& qs = QueriesOn(which);
    std::vector<float> corners(256 * 3);
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = qs[i++ & 1023];
        benchmark::DoNotOptimize(RawDetourPath(mesh, q.from, q.to, corners.data(), 256));
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatePath_Detour)->Arg(0)->Arg(1);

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

// A chase in the house, per frame: the villain's agent is given the player's place every frame.
// Argument 0: the player waits in a closed cupboard in a far room, out of reach, so the villain
// stands at the end of a partial path (the search reaches every polygon of the house); 1: the
// player walks a centimetre a frame through the villain's room, every frame a new goal.
void BM_ChaseFrame(benchmark::State& state) {
    const bool walking = state.range(0) != 0;
    NavGeometry house = House();
    const float x = -kSide * 0.5f + kRoom * 0.5f + 2.5f, z = x;  // the first room's far corner
    for (const auto& [at, size] : {std::pair{Vec3(x, 1.25f, z - 1.5f), Vec3(3.3f, 2.5f, 0.3f)},
                                   std::pair{Vec3(x, 1.25f, z + 1.5f), Vec3(3.3f, 2.5f, 0.3f)},
                                   std::pair{Vec3(x - 1.5f, 1.25f, z), Vec3(0.3f, 2.5f, 3.3f)},
                                   std::pair{Vec3(x + 1.5f, 1.25f, z), Vec3(0.3f, 2.5f, 3.3f)}})
        house.AddBox(at, kNoTurn, size, false);
    Engine e;
    e.SetPhysics(nullptr);
    if (!e.navigation().BuildFrom(house, NavBuildSettings{})) {
        state.SkipWithError("build failed");
        return;
    }
    const float far = kSide * 0.5f - kRoom * 0.5f;
    GameObject& bear = e.CreateObject("Bear");
    bear.transform().SetPosition({far, 0.0f, far});
    auto& agent = bear.AddComponent<NavMeshAgent>();
    agent.speed = 4.0f;
    Vec3 goal = walking ? Vec3(far - 3.0f, 0.0f, far - 4.0f) : Vec3(x, 0.0f, z);
    auto frame = [&] {
        if (walking) goal.x = far - 3.0f + std::fmod(goal.x - (far - 3.0f) + 0.01f, 6.0f);
        agent.SetDestination(goal);
        e.Frame(1.0 / 60.0);
    };
    for (int i = 0; i < 1200; ++i) frame();  // the villain has come as near as it can
    for (auto _ : state) frame();
    state.counters["partial"] = agent.pathStatus() == NavPathStatus::Partial ? 1 : 0;
}
BENCHMARK(BM_ChaseFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Keeps the median of each benchmark's repetitions (its only run without repetitions) and prints
// each of our queries' median next to Detour's at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                medians_[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratios() const {
        for (const auto& [name, ours] : medians_) {
            const auto at = name.find("_Ours");
            if (at == std::string::npos) continue;
            const auto raw = medians_.find(std::string(name).replace(at, 5, "_Detour"));
            if (raw == medians_.end() || !(raw->second > 0.0)) continue;
            std::printf("ratio %s / Detour: %.3f (median)\n", name.c_str(), ours / raw->second);
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        return std::any_of(args.begin() + 1, args.end(), [&](const char* a) { return std::strstr(a, flag) == a; });
    };
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=5";
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    dh::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratios();
    benchmark::Shutdown();
    return 0;
}
