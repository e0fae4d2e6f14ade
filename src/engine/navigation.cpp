// Navigation meshes, their queries and the engine's navigation of the running scene.

#include "platform/navigation.h"

#include <DetourCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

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
        const int t[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& tri : t) {
            for (int k : tri) indices.push_back(base + k);
            walkable.push_back(isWalkable ? 1 : 0);
        }
    }
}

uint64_t NavGeometry::Hash(const NavBuildSettings& s) const {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    };
    const float fs[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    mix(fs, sizeof(fs));
    if (!vertices.empty()) mix(vertices.data(), vertices.size() * sizeof(Vec3));
    if (!indices.empty()) mix(indices.data(), indices.size() * sizeof(int32_t));
    if (!walkable.empty()) mix(walkable.data(), walkable.size());
    return h;
}

float NavPath::Length() const {
    float len = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) len += Distance(corners[i - 1], corners[i]);
    return len;
}

// ---- one mesh -----------------------------------------------------------------------------------

namespace {
// Detour's random queries take a plain function; the generator it draws from is set around each
// call (main thread only).
thread_local Random* g_navRandom = nullptr;
float NavRandom() {
    return static_cast<float>(g_navRandom->NextU32() >> 8) * (1.0f / 16777216.0f);
}

struct RandomScope {
    explicit RandomScope(Random& r) { g_navRandom = &r; }
    ~RandomScope() { g_navRandom = nullptr; }
};
}  // namespace

void NavMesh::Impl::Reset() {
    query.reset();
    mesh.reset();
    polygons = 0;
}

bool NavMesh::Impl::Load(const std::vector<unsigned char>& data, const NavBuildSettings& s,
                         int polygonCount) {
    Reset();
    if (data.empty()) return false;
    // Detour frees the tile data with the mesh, so it gets a copy of its own.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!copy) return false;
    std::memcpy(copy, data.data(), data.size());
    mesh.reset(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
        if (!mesh) dtFree(copy);
        Reset();
        return false;
    }
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes))) {
        Reset();
        return false;
    }
    settings = s;
    polygons = polygonCount;
    snap[0] = std::max(2.0f, s.agentRadius * 4.0f);
    snap[1] = s.agentHeight + s.agentClimb;
    snap[2] = snap[0];
    return true;
}

dtPolyRef NavMesh::Impl::Snap(const float* p, float* nearest) const {
    dtPolyRef ref = 0;
    if (!query || dtStatusFailed(query->findNearestPoly(p, snap, &filter, &ref, nearest))) return 0;
    return ref;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

bool NavMesh::Build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* error) {
    impl_->Reset();
    std::vector<unsigned char> data;
    int polygons = 0;
    if (!BuildNavData(geometry, settings, &data, &polygons, error)) return false;
    if (!impl_->Load(data, settings, polygons)) {
        if (error) *error = "the navigation data did not load";
        return false;
    }
    return true;
}

bool NavMesh::valid() const {
    return impl_->query != nullptr;
}
int NavMesh::polygonCount() const {
    return impl_->polygons;
}
const NavBuildSettings& NavMesh::settings() const {
    return impl_->settings;
}

bool NavMesh::SamplePosition(const Vec3& point, float maxDistance, Vec3* out) const {
    if (!valid() || !(maxDistance >= 0.0f) || !std::isfinite(point.x + point.y + point.z)) return false;
    float center[3], nearest[3];
    impl_->In(point, center);
    const float half[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    if (dtStatusFailed(impl_->query->findNearestPoly(center, half, &impl_->filter, &ref, nearest)) || !ref)
        return false;
    // The search box is a cube; the answer must lie inside the sphere.
    const Vec3 found = impl_->Out(nearest);
    if (glm::dot(found - point, found - point) > maxDistance * maxDistance) return false;
    *out = found;
    return true;
}

bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, NavPath* path) const {
    path->corners.clear();
    path->status = NavPathStatus::Invalid;
    if (!valid()) return false;
    float a[3], b[3], start[3], end[3];
    impl_->In(from, a);
    impl_->In(to, b);
    const dtPolyRef startRef = impl_->Snap(a, start);
    const dtPolyRef endRef = impl_->Snap(b, end);
    if (!startRef || !endRef) return false;
    auto& polys = impl_->polys;
    int n = 0;
    const dtStatus st = impl_->query->findPath(startRef, endRef, start, end, &impl_->filter, polys.data(), &n,
                                               Impl::kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return false;
    const bool partial = polys[static_cast<std::size_t>(n - 1)] != endRef;
    float target[3];
    dtVcopy(target, end);
    if (partial)
        impl_->query->closestPointOnPoly(polys[static_cast<std::size_t>(n - 1)], end, target, nullptr);
    auto& corners = impl_->corners;
    int ncorners = 0;
    impl_->query->findStraightPath(start, target, polys.data(), n, corners.data(), nullptr, nullptr,
                                   &ncorners, Impl::kMaxCorners);
    path->corners.reserve(static_cast<std::size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i)
        path->corners.push_back(impl_->Out(&corners[static_cast<std::size_t>(i) * 3]));
    path->status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return true;
}

bool NavMesh::RandomPoint(Random& random, Vec3* out) const {
    if (!valid()) return false;
    RandomScope scope(random);
    dtPolyRef ref = 0;
    float p[3];
    if (dtStatusFailed(impl_->query->findRandomPoint(&impl_->filter, &NavRandom, &ref, p)) || !ref)
        return false;
    *out = impl_->Out(p);
    return true;
}

bool NavMesh::RandomPointInCircle(const Vec3& center, float radius, Random& random, Vec3* out) const {
    if (!valid() || !(radius >= 0.0f)) return false;
    float c[3], start[3];
    impl_->In(center, c);
    const dtPolyRef startRef = impl_->Snap(c, start);
    if (!startRef) return false;
    RandomScope scope(random);
    // Detour picks a polygon that reaches into the circle and a point anywhere on it; a few more
    // draws usually find one inside the circle itself. Failing that, the last draw is pulled back
    // to the circle along the surface from the centre.
    constexpr int kTries = 8;
    float p[3] = {};
    for (int i = 0; i < kTries; ++i) {
        dtPolyRef ref = 0;
        if (dtStatusFailed(impl_->query->findRandomPointAroundCircle(startRef, start, radius, &impl_->filter,
                                                                     &NavRandom, &ref, p)) ||
            !ref)
            return false;
        const float dx = p[0] - start[0], dz = p[2] - start[2];
        if (dx * dx + dz * dz <= radius * radius) {
            *out = impl_->Out(p);
            return true;
        }
    }
    float toward[3];
    const float dx = p[0] - start[0], dz = p[2] - start[2];
    const float k = radius / std::sqrt(dx * dx + dz * dz);
    toward[0] = start[0] + dx * k;
    toward[1] = start[1];
    toward[2] = start[2] + dz * k;
    constexpr int kMaxVisited = 64;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    float result[3];
    if (dtStatusFailed(impl_->query->moveAlongSurface(startRef, start, toward, &impl_->filter, result,
                                                      visited, &nvisited, kMaxVisited)) ||
        nvisited == 0)
        return false;
    impl_->query->getPolyHeight(visited[nvisited - 1], result, &result[1]);
    *out = impl_->Out(result);
    return true;
}

// ---- the benchmark's baseline ------------------------------------------------------------------

bool RawDetourNearest(const NavMesh& mesh, const Vec3& point, float maxDistance, Vec3* out) {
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

struct Navigation::CacheEntry {
    uint64_t hash = 0;
    NavBuildSettings settings;
    std::vector<unsigned char> data;
    int polygons = 0;
};

namespace {
constexpr std::size_t kCacheSize = 4;
}

Navigation::Navigation(Engine& engine) : engine_(engine) {}
Navigation::~Navigation() = default;

void Navigation::OnSceneChanged() {
    dirty_ = true;
    manual_ = false;
    syncedFrame_ = UINT64_MAX;
}

void Navigation::MarkDirty() {
    if (manual_) return;
    dirty_ = true;
    syncedFrame_ = UINT64_MAX;
}

bool Navigation::BuildFrom(const NavGeometry& geometry, const NavBuildSettings& settings) {
    manual_ = true;
    dirty_ = false;
    built_.clear();
    seen_.clear();
    return Install(geometry, settings);
}

const NavMesh& Navigation::mesh() {
    Sync();
    return mesh_;
}

uint64_t Navigation::generation() {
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
    if (dirty_) {
        Rebuild();
        return;
    }
    if (engine_.lastSerial() != collectedSerial_) {
        // Objects or components were made since the colliders were read: one may be a collider.
        collectedSerial_ = engine_.lastSerial();
        if (!AdoptSources(built_, CollectSources(engine_))) {
            Rebuild();
            return;
        }
    }
    if (!RefreshSources(built_, &now_)) {
        Rebuild();  // a collider was destroyed: read the scene again
        return;
    }
    switch (CompareSources(built_, now_)) {
        case SourceChange::None:
            std::swap(seen_, now_);
            return;
        case SourceChange::Switched:
            Rebuild();  // something was switched on or off: take it in at once
            return;
        case SourceChange::Moved:
            // Moving static colliders (a door swinging) are taken in once they stand still, so a
            // motion costs one build, not one a frame.
            if (CompareSources(seen_, now_) == SourceChange::None)
                Rebuild();
            else
                std::swap(seen_, now_);
            return;
    }
}

void Navigation::Rebuild() {
    dirty_ = false;
    collectedSerial_ = engine_.lastSerial();
    built_ = CollectSources(engine_);
    seen_ = built_;
    NavBuildSettings settings;
    if (const auto* s = engine_.FindComponent<NavMeshSettings>()) settings = s->settings();
    Install(GeometryOf(built_), settings);
}

bool Navigation::Install(const NavGeometry& geometry, const NavBuildSettings& settings) {
    const auto started = std::chrono::steady_clock::now();
    const uint64_t hash = geometry.Hash(settings);
    // The same triangles as the mesh in use (a collider that never took part went away): keep
    // it, so the agents keep their paths.
    if (mesh_.valid() && hash == currentHash_) return true;
    NavBuildStats stats;
    stats.triangles = geometry.triangleCount();
    bool ok = false;
    std::string error;
    auto hit =
        std::find_if(cache_.begin(), cache_.end(), [&](const CacheEntry& e) { return e.hash == hash; });
    if (hit != cache_.end()) {
        CacheEntry entry = std::move(*hit);
        cache_.erase(hit);
        ok = mesh_.impl().Load(entry.data, entry.settings, entry.polygons);
        stats.cached = true;
        cache_.push_back(std::move(entry));
    } else if (geometry.triangleCount() == 0) {
        mesh_.impl().Reset();
        error = "no static colliders";
    } else {
        CacheEntry entry;
        entry.hash = hash;
        entry.settings = settings;
        if (BuildNavData(geometry, settings, &entry.data, &entry.polygons, &error)) {
            ok = mesh_.impl().Load(entry.data, settings, entry.polygons);
            if (cache_.size() >= kCacheSize) cache_.erase(cache_.begin());
            cache_.push_back(std::move(entry));
        } else {
            mesh_.impl().Reset();
        }
    }
    currentHash_ = ok ? hash : 0;
    stats.polygons = ok ? mesh_.polygonCount() : 0;
    stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    lastBuild_ = stats;
    ++generation_;
    char line[160];
    std::snprintf(line, sizeof(line), "navmesh %s: %.2f ms, %d polygons from %d triangles%s",
                  engine_.activeScene().empty() ? "-" : engine_.activeScene().c_str(), stats.milliseconds,
                  stats.polygons, stats.triangles, stats.cached ? " (cached)" : "");
    PerfLine(ok ? std::string(line) : std::string(line) + ", none built: " + error);
    return ok;
}

}  // namespace dh
