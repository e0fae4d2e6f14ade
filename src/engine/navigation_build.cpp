// The Recast pipeline: triangles in, one tile of Detour data out.

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/navigation_detour.h"

namespace dh {

namespace {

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
// One tile covers the whole scene; past this many cells a scene needs a coarser grid.
constexpr long long kMaxCells = 2048LL * 2048LL;

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool BuildNavData(const NavGeometry& geometry, const NavBuildSettings& s, std::vector<unsigned char>* data,
                  int* polygons, std::string* error) {
    data->clear();
    *polygons = 0;
    const auto problems = s.Problems();
    if (!problems.empty()) return Fail(error, problems.front());
    const int ntris = geometry.triangleCount();
    if (ntris == 0) return Fail(error, "no geometry");
    if (geometry.indices.size() != static_cast<std::size_t>(ntris) * 3)
        return Fail(error, "bad triangle list");
    const int nverts = static_cast<int>(geometry.vertices.size());
    for (int32_t i : geometry.indices)
        if (i < 0 || i >= nverts) return Fail(error, "triangle index out of range");

    const float* verts = &geometry.vertices[0].x;
    static_assert(sizeof(Vec3) == 3 * sizeof(float));

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;  // cells: smaller islands (furniture tops, gaps) are dropped
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // Heights are whole cells above bmin (a span's top is rounded up to the next cell), so the
    // grid is laid on multiples of the cell height in world space, a hair below them: a floor at
    // 0 or 3 m then lies on a cell boundary and the mesh sits on it instead of a cell above.
    cfg.bmin[1] = (std::floor(cfg.bmin[1] / cfg.ch) - 1.0f) * cfg.ch + cfg.ch * 1e-3f;
    // Room above the highest surface for the agent, so a floor at the top of the scene is walkable.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (static_cast<long long>(cfg.width) * cfg.height > kMaxCells)
        return Fail(error, "scene too large for the cell size (" + std::to_string(cfg.width) + " x " +
                               std::to_string(cfg.height) + " cells)");

    rcContext ctx(false);
    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail(error, "out of memory (heightfield)");

    // Walkable surfaces go in first and obstacles after them: where an obstacle's span merges
    // with a floor's, the merged span keeps the obstacle's (unwalkable) top unless the two tops
    // lie within the climb of each other (Recast keeps the higher area id then).
    std::vector<int> floorTris, wallTris;
    for (int t = 0; t < ntris; ++t)
        for (int k = 0; k < 3; ++k)
            (geometry.walkable[static_cast<std::size_t>(t)] ? floorTris : wallTris)
                .push_back(geometry.indices[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k)]);
    const int nfloor = static_cast<int>(floorTris.size() / 3);
    const int nwall = static_cast<int>(wallTris.size() / 3);
    if (nfloor > 0) {
        std::vector<unsigned char> areas(static_cast<std::size_t>(nfloor), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, floorTris.data(), nfloor,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx, verts, nverts, floorTris.data(), areas.data(), nfloor, *solid,
                                  cfg.walkableClimb))
            return Fail(error, "rasterising failed");
    }
    if (nwall > 0) {
        std::vector<unsigned char> areas(static_cast<std::size_t>(nwall), RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, verts, nverts, wallTris.data(), areas.data(), nwall, *solid,
                                  cfg.walkableClimb))
            return Fail(error, "rasterising failed");
    }

    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Fail(error, "out of memory (compact heightfield)");
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail(error, "erosion failed");
    if (!rcBuildDistanceField(&ctx, *chf)) return Fail(error, "distance field failed");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail(error, "regions failed");

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Fail(error, "contours failed");
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return Fail(error, "polygons failed");
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return Fail(error, "detail mesh failed");
    if (pmesh->npolys == 0) return Fail(error, "nothing walkable");
    if (pmesh->nverts >= 0xffff) return Fail(error, "too many vertices for one tile");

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
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* raw = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &raw, &size)) return Fail(error, "navigation data failed");
    data->assign(raw, raw + size);
    dtFree(raw);
    *polygons = pmesh->npolys;
    return true;
}

}  // namespace dh
