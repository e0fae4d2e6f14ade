// The Recast pipeline: triangles in, one square tile of Detour data out.

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/navigation_detour.h"

namespace dh {

namespace {

// Turns triangle geometry into Detour tile data, one square tile at a time, and refuses geometry
// that the grid cannot hold. NavTileGrid fixes where the tiles lie and which of them a box
// reaches. GatherTileInput picks the triangles for one tile, and BuildTileData rasterises them and
// carries the result through Recast's stages into a Detour buffer. The geometry must pass
// NavGeometryProblem first, because the later steps index its vertices unchecked. Grid and
// settings must be the same for gathering and building, since the input holds only what that
// grid's box reached.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Walkable flag of every polygon; the default query filter rejects polygons whose flags are 0.
constexpr unsigned short kWalkFlag = 1;

// Returns false whatever happens, so a failing step can report and leave in one statement; a null
// `error` just drops the reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Whether a height (metres) fits in the grid's columns, with the headroom a build adds above.
bool Fits(double height, const NavBuildSettings& s) {
    // The two extra cells pay for the bottom of the grid: BuildTileData rounds the lowest point
    // down to a cell and then goes one cell lower, so the floor can lie almost two cells above
    // bmin.
    return (height + s.agentHeight) / s.cellHeight + 2.0 < RC_SPAN_MAX_HEIGHT;
}

// Compares x and z only, because tiles are columns without a height. Touching edges count as
// overlap, which matches the inclusive ends of Touched.
bool Overlaps(const NavBounds& b, const float* lo, const float* hi) {
    return b.lo.x <= hi[0] && b.hi.x >= lo[0] && b.lo.z <= hi[2] && b.hi.z >= lo[2];
}

}  // namespace

// The buffer is allocated inside dtCreateNavMeshData by Detour's own allocator, so it has to go
// back through dtFree rather than delete.
void DtFreer::operator()(unsigned char* p) const {
    dtFree(p);
}

// The border must be wider than the agent's radius, or erosion starting at the rim of a tile's
// grid would eat into the tile itself. With a radius of 0.5 m and cells of 0.25 m it is ceil(2) +
// 3 = 5 cells, and a tile is 48 x 0.25 = 12 m wide.
NavTileGrid NavTileGrid::Over(const NavBounds& bounds, const NavBuildSettings& s) {
    NavTileGrid g;
    g.originX = bounds.lo.x;
    g.originZ = bounds.lo.z;
    g.cells = kTileCells;
    g.border = static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3;
    g.width = static_cast<float>(g.cells) * s.cellSize;
    return g;
}

// The floats are compared exactly, as tiles of two grids fit together only on the very same lines.
// Cell height, slope and climb are not part of this, so equal lattices do not mean equal settings.
bool NavTileGrid::SameLattice(const NavTileGrid& other) const {
    return originX == other.originX && originZ == other.originZ && cells == other.cells &&
           border == other.border && width == other.width;
}

NavTileRange NavTileGrid::Span(const NavBounds& b) const {
    // In double: a bound far from the origin must not overflow the tile numbers.
    return Range(std::floor((static_cast<double>(b.lo.x) - originX) / width),
                 std::floor((static_cast<double>(b.hi.x) - originX) / width),
                 std::floor((static_cast<double>(b.lo.z) - originZ) / width),
                 std::floor((static_cast<double>(b.hi.z) - originZ) / width));
}

// Solves for the tiles whose padded square meets the box: the far edge plus pad must reach b.lo,
// the near edge minus pad must not pass b.hi. With 12 m tiles from origin 0 and a pad of 1.25 m, a
// box from x = 11 to 11.5 gives ceil(-0.19) = 0 and floor(1.06) = 1, so tile 1 is included though
// Span would name tile 0 alone.
NavTileRange NavTileGrid::Touched(const NavBounds& b, float cellSize) const {
    const double pad = static_cast<double>(border) * cellSize;
    return Range(std::ceil((static_cast<double>(b.lo.x) - originX - pad) / width - 1.0),
                 std::floor((static_cast<double>(b.hi.x) - originX + pad) / width),
                 std::ceil((static_cast<double>(b.lo.z) - originZ - pad) / width - 1.0),
                 std::floor((static_cast<double>(b.hi.z) - originZ + pad) / width));
}

NavTileRange NavTileGrid::Range(double x0, double x1, double z0, double z1) {
    NavTileRange r;
    r.tiles = (x1 - x0 + 1.0) * (z1 - z0 + 1.0);
    // Written as a negated test so that a NaN count fails too. On refusal the default range stays,
    // which contains no tile, while `tiles` still tells how many were asked for.
    if (!(r.tiles >= 0.0 && r.tiles <= kMaxTiles)) return r;
    r.x0 = static_cast<int>(x0);
    r.x1 = static_cast<int>(x1);
    r.z0 = static_cast<int>(z0);
    r.z1 = static_cast<int>(z1);
    r.ok = true;
    return r;
}

void NavTileGrid::TileBox(int tx, int tz, float* lo, float* hi, bool withBorder, float cellSize) const {
    const float pad = withBorder ? static_cast<float>(border) * cellSize : 0.0f;
    lo[0] = originX + static_cast<float>(tx) * width - pad;
    lo[2] = originZ + static_cast<float>(tz) * width - pad;
    hi[0] = originX + static_cast<float>(tx + 1) * width + pad;
    hi[2] = originZ + static_cast<float>(tz + 1) * width + pad;
    // The box has no height of its own; BuildTileData fills in y from the tile's triangles.
    lo[1] = hi[1] = 0.0f;
}

bool NavGeometryProblem(const NavGeometry& geometry, const NavBuildSettings& s, std::string* error) {
    const auto problems = s.Problems();
    // Settings come first because the height check below divides by the cell height. Only the
    // first problem is reported.
    if (!problems.empty()) return Fail(error, problems.front());
    const int ntris = geometry.triangleCount();
    if (ntris == 0) return Fail(error, "no geometry");
    if (geometry.indices.size() != static_cast<std::size_t>(ntris) * 3) return Fail(error, "bad triangle list");
    const int nverts = static_cast<int>(geometry.vertices.size());
    for (int32_t i : geometry.indices)
        if (i < 0 || i >= nverts) return Fail(error, "triangle index out of range");
    NavBounds all;
    for (const Vec3& v : geometry.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return Fail(error, "a vertex is not a finite number");
        // Every vertex counts, even one no triangle uses, so a stray point far above the scene can
        // make it too tall.
        all.Add(v);
    }
    if (!Fits(all.hi.y - all.lo.y, s)) return Fail(error, "scene too tall for the cell height");
    return true;
}

std::string NavShapeProblem(const NavGeometry& piece, const NavBounds& box, const NavBuildSettings& s) {
    if (!s.Problems().empty()) return {};  // the build refuses the settings themselves
    for (const Vec3& v : piece.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return "its size or place is not a finite number";
    if (box.empty()) return {};
    // The grid is laid from the piece's own corner, so this asks whether the piece would fit if it
    // were the whole scene.
    const NavTileRange r = NavTileGrid::Over(box, s).Span(box);
    char line[160];
    if (!r.ok) {
        std::snprintf(line, sizeof(line), "%.3g x %.3g m across, more than the grid's %d tiles of %.3g m hold",
                      static_cast<double>(box.hi.x) - box.lo.x, static_cast<double>(box.hi.z) - box.lo.z,
                      kMaxTiles, static_cast<double>(kTileCells) * s.cellSize);
        return line;
    }
    if (!Fits(box.hi.y - box.lo.y, s)) {
        std::snprintf(line, sizeof(line), "%.3g m tall, more than the grid's %d cells of %.3g m hold",
                      static_cast<double>(box.hi.y) - box.lo.y, RC_SPAN_MAX_HEIGHT, static_cast<double>(s.cellHeight));
        return line;
    }
    return {};
}

// Entry t belongs to triangle t of the geometry; GatherTileInput pairs the two by that number, so
// the boxes must be made again when the triangles change.
std::vector<NavBounds> TriangleBounds(const NavGeometry& geometry) {
    std::vector<NavBounds> out(static_cast<std::size_t>(geometry.triangleCount()));
    for (std::size_t t = 0; t < out.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k)
            out[t].Add(geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3 + k])]);
    return out;
}

void GatherTileInput(const NavGeometry& geometry, const std::vector<NavBounds>& triangleBounds,
                     const NavBuildSettings& s, const NavTileGrid& grid, int tx, int tz, NavTileInput* out) {
    out->tx = tx;
    out->tz = tz;
    // The lists are cleared, not replaced, so one input object can serve tile after tile.
    out->floorTris.clear();
    out->wallTris.clear();
    out->corners.clear();
    out->ylo = INFINITY;
    out->yhi = -INFINITY;
    out->floorInside = false;
    // The triangles that reach into the tile or its border, floors first and obstacles after
    // them, each in the order of the geometry: where an obstacle's span merges with a floor's, the
    // merged span keeps the obstacle's (unwalkable) top unless the two tops lie within the climb
    // of each other (Recast keeps the higher area id then).
    float lo[3], hi[3], own[2][3];
    grid.TileBox(tx, tz, lo, hi, true, s.cellSize);
    grid.TileBox(tx, tz, own[0], own[1], false, s.cellSize);
    const int ntris = geometry.triangleCount();
    for (int t = 0; t < ntris; ++t) {
        const NavBounds& b = triangleBounds[static_cast<std::size_t>(t)];
        if (!Overlaps(b, lo, hi)) continue;
        const bool walkable = geometry.walkable[static_cast<std::size_t>(t)] != 0;
        // A floor that reaches only the border shapes the edge of this tile but belongs to a
        // neighbour, so it does not call for a build here.
        if (walkable && Overlaps(b, own[0], own[1])) out->floorInside = true;
        out->ylo = std::min(out->ylo, b.lo.y);
        out->yhi = std::max(out->yhi, b.hi.y);
        for (int k = 0; k < 3; ++k)
            (walkable ? out->floorTris : out->wallTris)
                .push_back(geometry.indices[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k)]);
    }
    // Marks where floors end in `corners`. Without it, the same triangles with one turned from
    // floor to obstacle could compare as equal.
    out->floorCorners = out->floorTris.size();
    for (const auto* list : {&out->floorTris, &out->wallTris})
        for (const int i : *list) {
            const Vec3& v = geometry.vertices[static_cast<std::size_t>(i)];
            out->corners.insert(out->corners.end(), {v.x, v.y, v.z});
        }
}

// Compares positions, not vertex indices, so a tile still matches after the geometry has been
// renumbered. The comparison is by bytes: 0 and -0 differ, which costs a rebuild but never a wrong
// match.
bool NavTileInput::SameAs(const NavTileInput& other) const {
    return tx == other.tx && tz == other.tz && floorCorners == other.floorCorners &&
           corners.size() == other.corners.size() &&
           (corners.empty() || std::memcmp(corners.data(), other.corners.data(), corners.size() * sizeof(float)) == 0);
}

// True with no data means the tile has nothing to walk on, which is a normal result; false means a
// stage failed. `out` is emptied first, so a failure leaves no old tile in it.
bool BuildTileData(const NavGeometry& geometry, const NavTileInput& input, const NavBuildSettings& s,
                   const NavTileGrid& grid, int maxPolygons, NavTileData* out, std::string* error) {
    *out = NavTileData{};
    const int tx = input.tx, tz = input.tz;
    const float* verts = &geometry.vertices[0].x;
    const int nverts = static_cast<int>(geometry.vertices.size());
    static_assert(sizeof(Vec3) == 3 * sizeof(float));

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Each rounding goes against the agent, so the mesh does not promise room it lacks. With 0.25
    // m cells, a height of 1.8 m becomes 8 cells, a climb of 0.4 m becomes 1 and a radius of 0.6 m
    // becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;  // cells: smaller islands (furniture tops, gaps) are dropped
    cfg.mergeRegionArea = 20 * 20;
    // Six is the most vertices Detour takes in one polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.tileSize = grid.cells;
    cfg.borderSize = grid.border;
    cfg.width = cfg.height = grid.cells + 2 * grid.border;
    grid.TileBox(tx, tz, cfg.bmin, cfg.bmax, true, cfg.cs);

    // Leaving here also keeps the height sums below away from the infinite ylo and yhi of a tile
    // without triangles.
    if (!input.floorInside) return true;  // nothing to stand on here
    const float ylo = input.ylo, yhi = input.yhi;
    const std::vector<int>& floorTris = input.floorTris;
    const std::vector<int>& wallTris = input.wallTris;
    // Heights are whole cells above bmin (a span's top is rounded up to the next cell), so the
    // grid is laid on multiples of the cell height in world space, a hair below them: a floor at
    // 0 or 3 m then lies on a cell boundary and the mesh sits on it instead of a cell above.
    cfg.bmin[1] = (std::floor(ylo / cfg.ch) - 1.0f) * cfg.ch + cfg.ch * 1e-3f;
    // Room above the highest surface for the agent, so a floor at the top of the scene is walkable.
    cfg.bmax[1] = yhi + s.agentHeight;

    rcContext ctx(false);
    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail(error, "out of memory (heightfield)");

    const int nfloor = static_cast<int>(floorTris.size() / 3);
    const int nwall = static_cast<int>(wallTris.size() / 3);
    // Triangles start as unwalkable and only those within the slope limit are marked, so a floor
    // that is too steep is rasterised like an obstacle.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nfloor), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, floorTris.data(), nfloor, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, floorTris.data(), areas.data(), nfloor, *solid,
                              cfg.walkableClimb))
        return Fail(error, "rasterising failed");
    if (nwall > 0) {
        areas.assign(static_cast<std::size_t>(nwall), RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, verts, nverts, wallTris.data(), areas.data(), nwall, *solid,
                                  cfg.walkableClimb))
            return Fail(error, "rasterising failed");
    }

    // This filter may make an obstacle's top walkable when it is within the climb of the walkable
    // span below, such as a kerb. It runs first so that the ledge and headroom filters also judge
    // those tops.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Fail(error, "out of memory (compact heightfield)");
    solid.reset();
    if (chf->spanCount == 0) return true;
    // Erosion pulls the walkable area back by the radius, so that paths can treat the agent as a
    // point. It must precede the distance field and regions, which are made from what is left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail(error, "erosion failed");
    if (!rcBuildDistanceField(&ctx, *chf)) return Fail(error, "distance field failed");
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail(error, "regions failed");

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Fail(error, "contours failed");
    if (cset->nconts == 0) return true;
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return Fail(error, "polygons failed");
    if (pmesh->npolys == 0) return true;
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return Fail(error, "detail mesh failed");
    // Detour keeps vertex numbers in 16 bits, with 0xffff reserved.
    if (pmesh->nverts >= 0xffff) return Fail(error, "too many vertices in one tile");
    if (pmesh->npolys > maxPolygons) return Fail(error, "too many polygons in one tile");

    // Recast leaves the flags to the caller; a polygon left at 0 would be invisible to queries.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] != RC_NULL_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    // Taken from the polygon mesh, not cfg: Recast has already cut the border off these bounds,
    // and the vertices are counted from them.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* raw = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &raw, &size)) return Fail(error, "navigation data failed");
    out->data.reset(raw);
    out->size = size;
    out->polygons = pmesh->npolys;
    return true;
}

}  // namespace dh
