// Navigation meshes, their queries and the engine's navigation of the running scene.

#include "platform/navigation.h"

#include <DetourCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/navigation_detour.h"
#include "engine/navigation_raw.h"
#include "engine/navigation_scene.h"
#include "platform/engine.h"

namespace dh {

// ---- settings -----------------------------------------------------------------------------------

std::vector<std::string> NavBuildSettings::Problems() const {
    std::vector<std::string> out;
    auto positive = [&](float v, const char* name) {
        if (!(v > 0.0f) || !std::isfinite(v)) out.push_back(std::string(name) + " must be above 0");
    };
    positive(agentRadius, "agentRadius");
    positive(agentHeight, "agentHeight");
    positive(cellSize, "cellSize");
    positive(cellHeight, "cellHeight");
    if (!(agentClimb >= 0.0f) || !std::isfinite(agentClimb)) out.emplace_back("agentClimb must be 0 or more");
    if (!(agentSlope >= 0.0f && agentSlope < 90.0f))
        out.emplace_back("agentSlope must be from 0 to below 90 degrees");
    return out;
}

NavBuildSettings NavMeshSettings::settings() const {
    NavBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentClimb = agentClimb;
    s.agentSlope = agentSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    return s;
}

void NavMeshSettings::OnValidate(std::vector<std::string>& problems) const {
    for (auto& p : settings().Problems()) problems.push_back(p);
}

DH_COMPONENT(NavMeshSettings) {
    c.Field("agentRadius", &NavMeshSettings::agentRadius);
    c.Field("agentHeight", &NavMeshSettings::agentHeight);
    c.Field("agentClimb", &NavMeshSettings::agentClimb);
    c.Field("agentSlope", &NavMeshSettings::agentSlope);
    c.Field("cellSize", &NavMeshSettings::cellSize);
    c.Field("cellHeight", &NavMeshSettings::cellHeight);
}

// ---- geometry -----------------------------------------------------------------------------------

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool isWalkable) {
    // Taken before the pushes, so it is the index of a. Each triangle brings its own three
    // vertices and one walkable entry, which keeps indices at three times the length of walkable.
    const auto base = static_cast<int32_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
    walkable.push_back(isWalkable ? 1 : 0);
}

void NavGeometry::AddBox(const Vec3& center, const Quat& rotation, const Vec3& size, bool isWalkable) {
    const Vec3 h = size * 0.5f;
    Vec3 p[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
        // 101) is +x, -y, +z, and kQuads below relies on this numbering.
        const Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        p[i] = center + rotation * local;
    }
    const auto base = static_cast<int32_t>(vertices.size());
    for (const Vec3& v : p) vertices.push_back(v);
    // Faces wound so that Recast's normal, (b - a) x (c - a), points out of the box.
    static constexpr int kQuads[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (const auto& q : kQuads) {
        // Each face is cut along the diagonal from its first to its third corner, and both halves
        // keep the winding: {0, 4, 6, 2} becomes 0, 4, 6 and 0, 6, 2. A box adds 8 shared vertices
        // and 12 triangles.
        const int t[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& tri : t) {
            for (int k : tri) indices.push_back(base + k);
            walkable.push_back(isWalkable ? 1 : 0);
        }
    }
}

uint64_t NavGeometry::Hash(const NavBuildSettings& s) const {
    uint64_t h = 1469598103934665603ULL;
    // Each byte is xored in and then multiplied through, so order counts: the same triangles
    // listed in another order hash differently.
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    };
    // The settings are part of the hash, so the same geometry built for another agent radius
    // counts as a different mesh. Copying them to a plain float array keeps any padding of the
    // struct out.
    const float fs[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    mix(fs, sizeof(fs));
    if (!vertices.empty()) mix(vertices.data(), vertices.size() * sizeof(Vec3));
    if (!indices.empty()) mix(indices.data(), indices.size() * sizeof(int32_t));
    if (!walkable.empty()) mix(walkable.data(), walkable.size());
    return h;
}

float NavPath::Length() const {
    float len = 0.0f;
    // Starting at 1 makes a path with no corner or a single one 0 long.
    for (std::size_t i = 1; i < corners.size(); ++i) len += Distance(corners[i - 1], corners[i]);
    return len;
}

// ---- one mesh -----------------------------------------------------------------------------------

namespace {
// Detour's random queries take a plain function; the generator it draws from is set around each
// call (main thread only).
thread_local Random* g_navRandom = nullptr;
float NavRandom() {
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216. Keeping
    // more bits could round up to 1, and Detour expects values below 1. A RandomScope must be
    // alive here, or the pointer is null.
    return static_cast<float>(g_navRandom->NextU32() >> 8) * (1.0f / 16777216.0f);
}

// Clears the generator on every way out of the query. Scopes must not be nested, since the inner
// one's end would leave the outer without a generator.
struct RandomScope {
    explicit RandomScope(Random& r) { g_navRandom = &r; }
    ~RandomScope() { g_navRandom = nullptr; }
};
}  // namespace

void NavMesh::Impl::Reset() {
    // The query goes first because it points into the mesh.
    query.reset();
    mesh.reset();
    polygons = 0;
}

bool NavMesh::Impl::Init(const NavBuildSettings& s, const NavTileGrid& g) {
    Reset();
    if (!(s == settings) || !g.SameLattice(grid)) tileCache.clear();  // its tiles lie elsewhere
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    params.orig[0] = g.originX;
    params.orig[2] = g.originZ;
    params.tileWidth = params.tileHeight = g.width;
    params.maxTiles = kMaxTiles;
    params.maxPolys = kMaxTilePolygons;
    mesh.reset(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) return false;
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes))) return false;
    settings = s;
    grid = g;
    snap[0] = std::max(2.0f, s.agentRadius * 4.0f);
    snap[1] = s.agentHeight + s.agentClimb;
    snap[2] = snap[0];
    return true;
}

namespace {
// Tiles are built on at most this many threads at once (the calling one included).
constexpr std::size_t kMaxBuildThreads = 8;

// The threads that help build tiles, made at the first build that needs them and kept: a thread
// made for each build starts late and begins on a heap of its own that has not grown yet, which
// costs a door's few tiles more than building them.
class TileThreads {
public:
    static TileThreads& Get() {
        static TileThreads threads;
        return threads;
    }
    ~TileThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear();  // joins them
    }
    // Runs `work` on the calling thread and on `helpers` of the kept threads at once, and returns
    // when every one of them has returned. One run at a time; a second caller waits.
    void Run(std::size_t helpers, const std::function<void()>& work) {
        std::lock_guard run(runMutex_);
        helpers = std::min(helpers, kMaxBuildThreads - 1);
        while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
        {
            std::lock_guard lock(mutex_);
            job_ = &work;
            wanted_ = helpers;
            running_ = helpers;
        }
        wake_.notify_all();
        // The helpers work on the caller's data: they are waited for even when this thread fails.
        std::exception_ptr failed;
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0; });
        job_ = nullptr;
        if (failed) std::rethrow_exception(failed);
    }

private:
    TileThreads() = default;
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || (job_ && wanted_ > 0); });
            if (stopping_) return;
            --wanted_;
            const std::function<void()>& work = *job_;
            lock.unlock();
            work();
            lock.lock();
            if (--running_ == 0) done_.notify_all();
        }
    }

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    std::size_t wanted_ = 0;   // helpers still to take up the job
    std::size_t running_ = 0;  // helpers that have not finished it
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

NavBounds BoundsOf(const NavGeometry& g) {
    NavBounds b;
    for (const Vec3& v : g.vertices) b.Add(v);
    return b;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}
}  // namespace

bool NavMesh::Impl::Build(const NavGeometry& geometry, const NavBuildSettings& s, std::string* error) {
    Reset();
    if (!NavGeometryProblem(geometry, s, error)) return false;
    const NavBounds all = BoundsOf(geometry);
    const NavTileGrid g = NavTileGrid::Over(all, s);
    const NavTileRange range = g.Span(all);
    if (!range.ok) {
        char line[160];
        std::snprintf(line, sizeof(line), "scene too large for the cell size (%.4g tiles of %d x %d cells, at most %d)",
                      range.tiles, g.cells, g.cells, kMaxTiles);
        return Fail(error, line);
    }
    if (!Init(s, g)) {
        Reset();
        return Fail(error, "out of memory (navigation mesh)");
    }
    std::vector<std::pair<int, int>> tiles;
    for (int z = range.z0; z <= range.z1; ++z)
        for (int x = range.x0; x <= range.x1; ++x) tiles.emplace_back(x, z);
    if (!BuildTiles(geometry, range, tiles, error)) {
        Reset();
        return false;
    }
    if (polygons == 0) {
        Reset();
        return Fail(error, "nothing walkable");
    }
    return true;
}

NavMesh::Impl::Update NavMesh::Impl::Rebuild(const NavGeometry& geometry, const std::vector<NavBounds>& changed,
                                             int* tilesBuilt, std::string* error) {
    *tilesBuilt = 0;
    if (!mesh || !NavGeometryProblem(geometry, settings, nullptr)) return Update::NeedsFullBuild;
    const NavBounds all = BoundsOf(geometry);
    if (!NavTileGrid::Over(all, settings).SameLattice(grid)) return Update::NeedsFullBuild;
    const NavTileRange range = grid.Span(all);
    if (!range.ok) return Update::NeedsFullBuild;
    std::vector<std::pair<int, int>> tiles;
    for (const NavBounds& b : changed) {
        if (b.empty()) continue;
        const NavTileRange t = grid.Touched(b, settings.cellSize);
        if (!t.ok) return Update::NeedsFullBuild;
        for (int z = std::max(t.z0, range.z0); z <= std::min(t.z1, range.z1); ++z)
            for (int x = std::max(t.x0, range.x0); x <= std::min(t.x1, range.x1); ++x) tiles.emplace_back(x, z);
    }
    // Tiles left outside the grid's span (the scene shrank on its far side) go, as a build over
    // the scene now would not make them.
    for (const dtMeshTile* tile : Tiles())
        if (!range.Contains(tile->header->x, tile->header->y)) tiles.emplace_back(tile->header->x, tile->header->y);
    std::sort(tiles.begin(), tiles.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    if (!BuildTiles(geometry, range, tiles, error)) {
        Reset();
        return Update::Failed;
    }
    *tilesBuilt = static_cast<int>(tiles.size());
    if (polygons == 0) {
        Reset();
        Fail(error, "nothing walkable");
        return Update::Failed;
    }
    return Update::Done;
}

bool NavMesh::Impl::BuildTiles(const NavGeometry& geometry, const NavTileRange& range,
                               const std::vector<std::pair<int, int>>& tiles, std::string* error) {
    // Each tile is a function of its input alone, so they are built side by side and put into
    // the mesh in grid order afterwards: the mesh is the same whichever thread built what, and
    // whether a tile was built now or copied from an earlier build of the same input.
    constexpr std::size_t kNone = SIZE_MAX;
    const std::vector<NavBounds> triangles = TriangleBounds(geometry);
    std::vector<NavTileInput> inputs(tiles.size());
    std::vector<std::size_t> cached(tiles.size(), kNone);
    std::vector<NavTileData> built(tiles.size());
    std::vector<std::string> errors(tiles.size());
    std::vector<char> ok(tiles.size(), 1);
    // What a tile is built from, and whether it was built before (the kept tiles are only read
    // meanwhile). A door's few tiles are looked at first, so that the threads wake only for the
    // ones to build; a whole mesh's tiles are looked at where they are built.
    auto prepare = [&](std::size_t i) {
        const auto [x, z] = tiles[i];
        if (!range.Contains(x, z)) return false;
        GatherTileInput(geometry, triangles, settings, grid, x, z, &inputs[i]);
        if (!inputs[i].floorInside) return false;  // nothing to stand on: no tile
        return (cached[i] = Cached(inputs[i])) == kNone;
    };
    const bool first = tiles.size() <= kMaxBuildThreads;
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (!first || prepare(i)) todo.push_back(i);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < todo.size();) {
            const std::size_t i = todo[k];
            if (first || prepare(i))
                ok[i] = BuildTileData(geometry, inputs[i], settings, grid, kMaxTilePolygons, &built[i], &errors[i]);
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>(todo.size(), std::max(1u, std::thread::hardware_concurrency())) - (todo.empty() ? 0 : 1);
    if (helpers == 0)
        work();
    else
        TileThreads::Get().Run(helpers, work);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (!ok[i]) return Fail(error, errors[i]);
    // Copies of the kept tiles first, then the new ones kept (which may push old ones out).
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (cached[i] == kNone) continue;
        CachedTile& hit = tileCache[cached[i]];
        hit.used = ++cacheClock;
        if (stats) ++stats->reused;
        if (hit.data.empty()) continue;
        NavTileData& data = built[i];
        data.data.reset(static_cast<unsigned char*>(dtAlloc(hit.data.size(), DT_ALLOC_PERM)));
        if (!data.data) return Fail(error, "out of memory (navigation tile)");
        std::memcpy(data.data.get(), hit.data.data(), hit.data.size());
        data.size = static_cast<int>(hit.data.size());
        data.polygons = hit.polygons;
    }
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (cached[i] == kNone && inputs[i].floorInside) Keep(std::move(inputs[i]), built[i]);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto [x, z] = tiles[i];
        NavTileData& data = built[i];
        if (const dtTileRef old = mesh->getTileRefAt(x, z, 0))
            mesh->removeTile(old, nullptr, nullptr);
        if (!data.data) continue;
        if (dtStatusFailed(mesh->addTile(data.data.get(), data.size, DT_TILE_FREE_DATA, 0, nullptr)))
            return Fail(error, "the navigation data did not load");
        data.data.release();  // the mesh frees it with the tile now
    }
    CountPolygons();
    return true;
}

std::size_t NavMesh::Impl::Cached(const NavTileInput& input) const {
    for (std::size_t i = 0; i < tileCache.size(); ++i)
        if (tileCache[i].input.SameAs(input)) return i;
    return SIZE_MAX;
}

void NavMesh::Impl::Keep(NavTileInput&& input, const NavTileData& data) {
    CachedTile* slot = nullptr;
    if (tileCache.size() < kCachedTiles) {
        slot = &tileCache.emplace_back();
    } else {
        slot = &*std::min_element(tileCache.begin(), tileCache.end(),
                                  [](const CachedTile& a, const CachedTile& b) { return a.used < b.used; });
    }
    slot->input = std::move(input);
    slot->input.floorTris.clear();  // the corners say all the build reads
    slot->input.wallTris.clear();
    const unsigned char* bytes = data.data.get();
    slot->data.assign(bytes, bytes ? bytes + data.size : bytes);
    slot->polygons = data.polygons;
    slot->used = ++cacheClock;
}

void NavMesh::Impl::CountPolygons() {
    polygons = 0;
    for (const dtMeshTile* tile : Tiles()) polygons += tile->header->polyCount;
}

std::vector<const dtMeshTile*> NavMesh::Impl::Tiles() const {
    std::vector<const dtMeshTile*> out;
    if (!mesh) return out;
    const dtNavMesh& m = *mesh;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) out.push_back(t);
    std::sort(out.begin(), out.end(), [](const dtMeshTile* a, const dtMeshTile* b) {
        return a->header->y != b->header->y ? a->header->y < b->header->y : a->header->x < b->header->x;
    });
    return out;
}

dtPolyRef NavMesh::Impl::Snap(const float* p, float* nearest) const {
    dtPolyRef ref = 0;
    // Detour reports success with a zero reference when nothing lies in the box, so callers test
    // the returned reference; zero covers a missing query, a failure and an empty box alike.
    if (!query || dtStatusFailed(query->findNearestPoly(p, snap, &filter, &ref, nearest))) return 0;
    return ref;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

bool NavMesh::Build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* error) {
    return impl_->Build(geometry, settings, error);
}

bool NavMesh::valid() const {
    // Load creates the query last and Reset drops it first, so having a query implies having a
    // mesh.
    return impl_->query != nullptr;
}
int NavMesh::polygonCount() const {
    return impl_->polygons;
}
const NavBuildSettings& NavMesh::settings() const {
    return impl_->settings;
}

bool NavMesh::SamplePosition(const Vec3& point, float maxDistance, Vec3* out) const {
    // The negated comparison also turns away a NaN distance. Adding the coordinates tests all
    // three at once, since a NaN or infinity in one of them leaves the sum not finite.
    if (!valid() || !(maxDistance >= 0.0f) || !std::isfinite(point.x + point.y + point.z)) return false;
    float center[3], nearest[3];
    impl_->In(point, center);
    const float half[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    if (dtStatusFailed(impl_->query->findNearestPoly(center, half, &impl_->filter, &ref, nearest)) || !ref)
        return false;
    // The search box is a cube; the answer must lie inside the sphere.
    const Vec3 found = impl_->Out(nearest);
    // With maxDistance 1 a corner of the cube is about 1.73 away, so a hit in the box can still be
    // too far. Squares are compared to save the root.
    if (glm::dot(found - point, found - point) > maxDistance * maxDistance) return false;
    *out = found;
    return true;
}

bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, NavPath* path) const {
    // Cleared first so that every early return leaves an Invalid path without corners, even when
    // the caller reuses the object.
    path->corners.clear();
    path->status = NavPathStatus::Invalid;
    if (!valid()) return false;
    float a[3], b[3], start[3], end[3];
    impl_->In(from, a);
    impl_->In(to, b);
    const dtPolyRef startRef = impl_->Snap(a, start);
    const dtPolyRef endRef = impl_->Snap(b, end);
    if (!startRef || !endRef) return false;
    // The buffers in Impl are scratch space shared by the path queries, so two paths must not be
    // computed on one mesh at the same time, although the method is const.
    auto& polys = impl_->polys;
    int n = 0;
    const dtStatus st = impl_->query->findPath(startRef, endRef, start, end, &impl_->filter, polys.data(), &n,
                                               Impl::kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return false;
    // Detour succeeds even when the goal is cut off and returns the way to the closest polygon it
    // reached, so the last polygon tells whether the path arrives.
    const bool partial = polys[static_cast<std::size_t>(n - 1)] != endRef;
    float target[3];
    // A partial path ends at the point of its last polygon nearest to the goal, because the goal
    // itself lies outside the polygons that were found.
    dtVcopy(target, end);
    if (partial)
        impl_->query->closestPointOnPoly(polys[static_cast<std::size_t>(n - 1)], end, target, nullptr);
    auto& corners = impl_->corners;
    int ncorners = 0;
    // Pulls the path taut through the polygons, leaving the points where it turns plus both ends,
    // three floats each.
    impl_->query->findStraightPath(start, target, polys.data(), n, corners.data(), nullptr, nullptr,
                                   &ncorners, Impl::kMaxCorners);
    path->corners.reserve(static_cast<std::size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i)
        path->corners.push_back(impl_->Out(&corners[static_cast<std::size_t>(i) * 3]));
    path->status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return true;
}

namespace {
// Square metres of a polygon seen from above.
float AreaOf(const dtMeshTile& tile, const dtPoly& poly) {
    float a = 0.0f;
    const float* v0 = &tile.verts[poly.verts[0] * 3];
    for (int j = 2; j < poly.vertCount; ++j)
        a += dtTriArea2D(v0, &tile.verts[poly.verts[j - 1] * 3], &tile.verts[poly.verts[j] * 3]);
    return a;
}
}  // namespace

bool NavMesh::RandomPoint(Random& random, Vec3* out) const {
    if (!valid()) return false;
    // By area over the whole mesh, with three draws whatever its tiling (Detour's own query picks
    // a tile first, each tile alike, which favours the small pieces of floor at the edge).
    const dtNavMesh& m = *impl_->mesh;
    const auto tiles = impl_->Tiles();
    auto area = AreaOf;
    auto walked = [&](const dtPoly& poly) {
        return poly.getType() == DT_POLYTYPE_GROUND && (poly.flags & impl_->filter.getIncludeFlags()) != 0 &&
               (poly.flags & impl_->filter.getExcludeFlags()) == 0;
    };
    double total = 0.0;
    for (const dtMeshTile* t : tiles)
        for (int i = 0; i < t->header->polyCount; ++i)
            if (walked(t->polys[i])) total += area(*t, t->polys[i]);
    if (!(total > 0.0)) return false;
    RandomScope scope(random);
    const double pick = NavRandom() * total;
    const dtMeshTile* tile = nullptr;
    int poly = -1;
    double sum = 0.0;
    for (const dtMeshTile* t : tiles) {
        for (int i = 0; i < t->header->polyCount && sum <= pick; ++i)
            if (walked(t->polys[i])) {
                sum += area(*t, t->polys[i]);
                tile = t;
                poly = i;
            }
        if (sum > pick) break;
    }
    const dtPoly& p = tile->polys[poly];
    float verts[3 * DT_VERTS_PER_POLYGON], areas[DT_VERTS_PER_POLYGON], point[3];
    for (int j = 0; j < p.vertCount; ++j) dtVcopy(&verts[j * 3], &tile->verts[p.verts[j] * 3]);
    const float s = NavRandom(), t = NavRandom();
    dtRandomPointInConvexPoly(verts, p.vertCount, areas, s, t, point);
    const dtPolyRef ref = m.getPolyRefBase(tile) | static_cast<dtPolyRef>(poly);
    float h = 0.0f;
    if (dtStatusFailed(impl_->query->getPolyHeight(ref, point, &h))) return false;
    point[1] = h;
    *out = impl_->Out(point);
    return true;
}

bool NavMesh::RandomPointInCircle(const Vec3& center, float radius, Random& random, Vec3* out) const {
    if (!valid() || !(radius >= 0.0f)) return false;
    float c[3], start[3];
    impl_->In(center, c);
    // The circle is measured from the snapped point, not from the centre as given, so a centre off
    // the mesh shifts the whole circle with it.
    const dtPolyRef startRef = impl_->Snap(c, start);
    if (!startRef) return false;
    RandomScope scope(random);
    // Detour picks a polygon that reaches into the circle and a point anywhere on it; a few more
    // draws usually find one inside the circle itself. Failing that, the last draw is pulled back
    // to the circle along the surface from the centre.
    constexpr int kTries = 8;
    // Kept outside the loop because the fallback below starts from the last draw.
    float p[3] = {};
    for (int i = 0; i < kTries; ++i) {
        dtPolyRef ref = 0;
        if (dtStatusFailed(impl_->query->findRandomPointAroundCircle(startRef, start, radius, &impl_->filter,
                                                                     &NavRandom, &ref, p)) ||
            !ref)
            return false;
        // Distance on the ground plane only; a point on a slope counts by its x and z.
        const float dx = p[0] - start[0], dz = p[2] - start[2];
        if (dx * dx + dz * dz <= radius * radius) {
            *out = impl_->Out(p);
            return true;
        }
    }
    float toward[3];
    const float dx = p[0] - start[0], dz = p[2] - start[2];
    // The last draw was outside the circle, so the root is above the radius and cannot be zero.
    // For dx 3, dz 4 and radius 2, k is 0.4 and the offset becomes 1.2, 1.6.
    const float k = radius / std::sqrt(dx * dx + dz * dz);
    toward[0] = start[0] + dx * k;
    toward[1] = start[1];
    toward[2] = start[2] + dz * k;
    constexpr int kMaxVisited = 64;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    float result[3];
    // The walk stops at the edges of the mesh, so the result can fall short of the circle but does
    // not leave the surface.
    if (dtStatusFailed(impl_->query->moveAlongSurface(startRef, start, toward, &impl_->filter, result,
                                                      visited, &nvisited, kMaxVisited)) ||
        nvisited == 0)
        return false;
    // moveAlongSurface does not follow the height of the surface, so y is read from the last
    // polygon visited, where the walk ended.
    impl_->query->getPolyHeight(visited[nvisited - 1], result, &result[1]);
    *out = impl_->Out(result);
    return true;
}

// ---- the benchmark's baseline ------------------------------------------------------------------

bool RawDetourNearest(const NavMesh& mesh, const Vec3& point, float maxDistance, Vec3* out) {
    // Calls the query without checking for it, so the mesh must be valid. Unlike SamplePosition it
    // has no sphere test and can return a point in a corner of the box.
    const NavMesh::Impl& m = mesh.impl();
    float center[3], nearest[3];
    ToDt(point, center);
    const float half[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    m.query->findNearestPoly(center, half, &m.filter, &ref, nearest);
    if (!ref) return false;
    *out = FromDt(nearest);
    return true;
}

float WalkableArea(const NavMesh& mesh) {
    double area = 0.0;
    for (const dtMeshTile* t : mesh.impl().Tiles())
        for (int i = 0; i < t->header->polyCount; ++i) area += AreaOf(*t, t->polys[i]);
    return static_cast<float>(area);
}

// The buffer must hold three floats for each of maxCorners. The result is the number of corners
// written, 0 when an end finds no polygon. Partial paths are not told apart here.
int RawDetourPath(const NavMesh& mesh, const Vec3& from, const Vec3& to, float* corners, int maxCorners) {
    const NavMesh::Impl& m = mesh.impl();
    float a[3], b[3], start[3], end[3];
    ToDt(from, a);
    ToDt(to, b);
    dtPolyRef startRef = 0, endRef = 0;
    m.query->findNearestPoly(a, m.snap, &m.filter, &startRef, start);
    m.query->findNearestPoly(b, m.snap, &m.filter, &endRef, end);
    if (!startRef || !endRef) return 0;
    int n = 0;
    m.query->findPath(startRef, endRef, start, end, &m.filter, m.polys.data(), &n,
                      NavMesh::Impl::kMaxPathPolys);
    int ncorners = 0;
    m.query->findStraightPath(start, end, m.polys.data(), n, corners, nullptr, nullptr, &ncorners,
                              maxCorners);
    return ncorners;
}

// ---- the scene's navigation ---------------------------------------------------------------------

Navigation::Navigation(Engine& engine) : engine_(engine) {}
Navigation::~Navigation() = default;

void Navigation::OnSceneChanged() {
    dirty_ = true;
    manual_ = false;
    // No frame has this number, so the next use syncs again even if this frame already did. The
    // same value serves MarkDirty.
    syncedFrame_ = UINT64_MAX;
}

void Navigation::MarkDirty() {
    // A mesh given through BuildFrom stays until the scene changes or BuildFrom is called again.
    if (manual_) return;
    dirty_ = true;
    syncedFrame_ = UINT64_MAX;
}

bool Navigation::BuildFrom(const NavGeometry& geometry, const NavBuildSettings& settings) {
    manual_ = true;
    dirty_ = false;
    built_.clear();
    seen_.clear();
    liveChanges_ = kNever;
    return Install(geometry, settings, nullptr, "built from given geometry");
}

const NavMesh& Navigation::mesh() {
    // Reading the mesh can rebuild it. The reference stays good, but what it refers to can change
    // on a later call, so polygon references should not be kept across frames.
    Sync();
    return mesh_;
}

uint64_t Navigation::generation() {
    // Callers can compare this with a number they kept to learn that the mesh was replaced and
    // their paths are out of date.
    Sync();
    return generation_;
}

bool Navigation::RandomPoint(Vec3* out) {
    return mesh().RandomPoint(engine_.random(), out);
}

bool Navigation::RandomPointInCircle(const Vec3& center, float radius, Vec3* out) {
    return mesh().RandomPointInCircle(center, radius, engine_.random(), out);
}

void Navigation::Sync() {
    // Once per frame at most: the first use in a frame sees the colliders as that frame left them.
    const uint64_t frame = engine_.time().frameCount;
    if (frame == syncedFrame_) return;
    syncedFrame_ = frame;
    if (manual_) return;
    Check();
    if (liveChanges_ != engine_.worldChanges()) {
        live_ = LiveSources(built_, built_, seen_);
        liveChanges_ = engine_.worldChanges();
    }
}

void Navigation::Check() {
    if (dirty_) {
        Rebuild("the scene changed");
        return;
    }
    if (engine_.lastSerial() != collectedSerial_) {
        // Objects or components were made since the colliders were read: one may be a collider.
        collectedSerial_ = engine_.lastSerial();
        liveChanges_ = kNever;
        if (!AdoptSources(built_, CollectSources(engine_))) {
            Reread();  // a collider was made
            return;
        }
    }
    // While the scene counts no change, only the colliders that could take part are read: the
    // inactive majority (the levels not being played) cannot have come in.
    const bool all = liveChanges_ != engine_.worldChanges();
    if (all ? !RefreshSources(built_, &now_) : !RefreshSources(built_, live_, &now_)) {
        Reread();  // a collider was destroyed
        return;
    }
    auto compare = [&](const std::vector<NavSource>& before) {
        return all ? CompareSources(before, now_) : CompareSources(before, now_, live_);
    };
    switch (compare(built_)) {
        case SourceChange::None:
            Remember(all);
            return;
        case SourceChange::Switched:
            Reread();  // something was switched on or off: take it in at once
            return;
        case SourceChange::Moved:
            // Moving static colliders (a door swinging) are taken in once they stand still, so a
            // motion costs one update, not one a frame.
            if (compare(seen_) == SourceChange::None)
                Reread();
            else
                Remember(all);
            return;
    }
}

void Navigation::Remember(bool all) {
    if (all) {
        std::swap(seen_, now_);
        return;
    }
    for (const uint32_t i : live_) {
        seen_[i].role = now_[i].role;
        seen_[i].version = now_[i].version;
        seen_[i].shape = now_[i].shape;
    }
}

NavBuildSettings Navigation::SceneSettings() const {
    if (const auto* s = engine_.FindComponent<NavMeshSettings>()) return s->settings();
    return {};
}

NavGeometry Navigation::Geometry(std::vector<NavSource>& sources, const NavBuildSettings& settings) {
    std::vector<NavBounds> bounds;
    std::vector<std::string> refused;
    NavGeometry g = GeometryOf(sources, settings, &bounds, &refused);
    for (std::size_t i = 0; i < sources.size(); ++i) sources[i].bounds = bounds[i];
    // Each refused collider is named once while it stays refused.
    std::sort(refused.begin(), refused.end());
    for (const std::string& line : refused)
        if (!std::binary_search(refused_.begin(), refused_.end(), line))
            engine_.log().Write("navmesh: left out " + line);
    refused_ = std::move(refused);
    return g;
}

void Navigation::Rebuild(const char* why) {
    dirty_ = false;
    collectedSerial_ = engine_.lastSerial();
    liveChanges_ = kNever;
    built_ = CollectSources(engine_);
    const NavBuildSettings settings = SceneSettings();
    const NavGeometry geometry = Geometry(built_, settings);
    seen_ = built_;
    Install(geometry, settings, nullptr, why);
}

void Navigation::Reread() {
    std::vector<NavSource> all = CollectSources(engine_);
    collectedSerial_ = engine_.lastSerial();
    liveChanges_ = kNever;
    const NavBuildSettings settings = SceneSettings();
    const NavGeometry geometry = Geometry(all, settings);
    // What changed: where each collider that came, went or moved was, and where it is now.
    std::unordered_map<const Component*, const NavSource*> before;
    std::vector<NavBounds> changed;
    for (const NavSource& b : built_) {
        if (b.bounds.empty()) continue;  // it took no part
        if (b.life && b.life->target)
            before.emplace(b.collider, &b);
        else
            changed.push_back(b.bounds);  // destroyed
    }
    for (const NavSource& s : all) {
        const auto it = before.find(s.collider);
        if (it == before.end()) {
            changed.push_back(s.bounds);
            continue;
        }
        const NavSource& b = *it->second;
        if (b.role != s.role || (s.role != NavRole::None && (b.version != s.version || !(b.shape == s.shape)))) {
            changed.push_back(b.bounds);
            changed.push_back(s.bounds);
        }
        before.erase(it);
    }
    for (const auto& gone : before) changed.push_back(gone.second->bounds);
    built_ = std::move(all);
    seen_ = built_;
    Install(geometry, settings, &changed, "the grid changed");
}

bool Navigation::Install(const NavGeometry& geometry, const NavBuildSettings& settings,
                         const std::vector<NavBounds>* changed, const char* why) {
    const auto started = std::chrono::steady_clock::now();
    const uint64_t hash = geometry.Hash(settings);
    // The same triangles as the mesh in use (a collider that never took part went away): keep
    // it, so the agents keep their paths.
    if (mesh_.valid() && hash == currentHash_) return true;
    NavBuildStats stats;
    stats.triangles = geometry.triangleCount();
    std::string error;
    NavMesh::Impl& m = mesh_.impl();
    bool ok = false;
    auto update = NavMesh::Impl::Update::NeedsFullBuild;
    m.stats = &stats;
    if (changed && mesh_.valid() && m.settings == settings)
        update = m.Rebuild(geometry, *changed, &stats.tiles, &error);
    if (update == NavMesh::Impl::Update::NeedsFullBuild) {
        stats.full = true;
        if (geometry.triangleCount() == 0) {
            m.Reset();
            error = "no static colliders";
        } else {
            ok = m.Build(geometry, settings, &error);
        }
        stats.tiles = static_cast<int>(m.Tiles().size());
    } else {
        ok = update == NavMesh::Impl::Update::Done;
    }
    m.stats = nullptr;
    currentHash_ = ok ? hash : 0;
    stats.polygons = ok ? mesh_.polygonCount() : 0;
    stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    lastBuild_ = stats;
    ++generation_;
    char line[240];
    char reused[32] = "";
    if (stats.reused > 0) std::snprintf(reused, sizeof(reused), ", %d as before", stats.reused);
    std::snprintf(line, sizeof(line), "navmesh %s: %.2f ms, %s %d tile%s%s%s%s%s, %d polygons from %d triangles",
                  engine_.activeScene().empty() ? "-" : engine_.activeScene().c_str(), stats.milliseconds,
                  stats.full ? "built" : "updated", stats.tiles, stats.tiles == 1 ? "" : "s", reused,
                  stats.full ? " (" : "", stats.full ? why : "", stats.full ? ")" : "", stats.polygons,
                  stats.triangles);
    PerfLine(ok ? std::string(line) : std::string(line) + ", none built: " + error);
    return ok;
}

}  // namespace dh
