#pragma once
// What the navigation code of this folder shares about a built mesh: the Detour objects behind a
// NavMesh, the tile grid it is laid on, and the conversions between our vectors and Detour's float
// triples. Engine-internal; game code sees only platform/navigation.h.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "engine/navigation_scene.h"
#include "platform/navigation.h"

namespace dh {

inline void ToDt(const Vec3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vec3 FromDt(const float* v) {
    return {v[0], v[1], v[2]};
}

// Cells along a side of a tile: a door changes the few tiles it touches, each a small build.
constexpr int kTileCells = 48;
// Polygon references are 32 bits: tile bits + polygon bits + at least 10 salt bits. 12 tile bits
// leave 10 for the polygons of one tile (a tile of 48 x 48 cells makes far fewer).
constexpr int kTileBits = 12;
constexpr int kMaxTiles = 1 << kTileBits;
constexpr int kMaxTilePolygons = 1 << (22 - kTileBits);

// Tiles (x, z) whose squares (or squares and borders) a box reaches; ok is false when there are
// more than kMaxTiles of them.
struct NavTileRange {
    int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
    double tiles = 0.0;
    bool ok = false;
    bool Contains(int x, int z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
};

// The square tiles of a mesh, laid from the least x and z of the scene's geometry: the cells lie
// where one grid over the whole scene would have them. A change that leaves that corner where it
// was keeps the grid, and every tile the change does not reach.
struct NavTileGrid {
    float originX = 0.0f, originZ = 0.0f;
    float width = 0.0f;  // metres along a side: cells x cellSize
    int cells = 0;
    int border = 0;  // cells of the neighbours' ground each tile sees (the agent's radius and more)

    static NavTileGrid Over(const NavBounds& bounds, const NavBuildSettings& settings);
    bool SameLattice(const NavTileGrid& other) const;
    // The tiles whose own squares hold part of `b`.
    NavTileRange Span(const NavBounds& b) const;
    // The tiles whose squares with their borders reach `b`: those a change inside `b` alters.
    NavTileRange Touched(const NavBounds& b, float cellSize) const;
    void TileBox(int tx, int tz, float* lo, float* hi, bool withBorder, float cellSize) const;

private:
    static NavTileRange Range(double x0, double x1, double z0, double z1);
};

struct DtFreer {
    void operator()(unsigned char* p) const;
};

// One tile of Detour data (dtCreateNavMeshData's output); no data when nothing in the tile is
// walkable.
struct NavTileData {
    std::unique_ptr<unsigned char, DtFreer> data;
    int size = 0;
    int polygons = 0;
};

// What tile (tx, tz) of a grid is built from: the triangles of the geometry that reach into its
// square or its border, floors and obstacles each in the geometry's order. The build reads
// nothing else of the geometry than their corners, so two inputs with the same corners (with
// the same settings and grid) give the same tile.
struct NavTileInput {
    int tx = 0, tz = 0;
    std::vector<int> floorTris, wallTris;  // vertex indices, three a triangle
    std::vector<float> corners;            // of floorTris, then of wallTris: x, y, z each
    std::size_t floorCorners = 0;          // how many of them are the floors' (3 a triangle)
    float ylo = 0.0f, yhi = 0.0f;          // metres, the lowest and highest of the corners
    bool floorInside = false;              // a floor reaches into the square: polygons may come
    bool SameAs(const NavTileInput& other) const;
};
struct NavMesh::Impl {
    static constexpr int kMaxPathPolys = 1024;
    static constexpr int kMaxCorners = 256;
    static constexpr int kMaxSearchNodes = 4096;

    std::unique_ptr<dtNavMesh, decltype(&dtFreeNavMesh)> mesh{nullptr, &dtFreeNavMesh};
    std::unique_ptr<dtNavMeshQuery, decltype(&dtFreeNavMeshQuery)> query{nullptr, &dtFreeNavMeshQuery};
    dtQueryFilter filter;  // every polygon (each carries flag 1), every area at cost 1
    NavBuildSettings settings;
    NavTileGrid grid;
    int polygons = 0;
    // How far a point is looked for when it is put onto the mesh (half extents, metres).
    float snap[3] = {2.0f, 2.2f, 2.0f};
    // Points in and out of Detour's float triples.
    static void In(const Vec3& v, float* out) { ToDt(v, out); }
    static Vec3 Out(const float* v) { return FromDt(v); }

    // Scratch for the path queries (main thread only, like every query).
    mutable std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
    mutable std::vector<float> corners = std::vector<float>(kMaxCorners * 3);

    // Tiles built before, with what they were built from: a tile whose input comes again (a door
    // shut again, a barrier back) is copied instead of built. Kept while the grid and the
    // settings stay, the least recently used going first.
    struct CachedTile {
        NavTileInput input;
        std::vector<unsigned char> data;  // empty: the tile had nothing walkable
        int polygons = 0;
        uint64_t used = 0;
    };
    static constexpr std::size_t kCachedTiles = 256;
    std::vector<CachedTile> tileCache;
    uint64_t cacheClock = 0;
    NavBuildStats* stats = nullptr;  // when set, the cache hits of each build are counted there

    void Reset();
    // Builds every tile of `geometry` on a grid laid over it.
    bool Build(const NavGeometry& geometry, const NavBuildSettings& s, std::string* error);
    enum class Update { Done, NeedsFullBuild, Failed };
    // Builds again the tiles a change inside `changed` alters, from `geometry` (all of the
    // triangles as they are now). NeedsFullBuild, with the mesh untouched, when the geometry now
    // lays the grid elsewhere (its least x or z moved) or needs more tiles than the mesh holds.
    Update Rebuild(const NavGeometry& geometry, const std::vector<NavBounds>& changed, int* tilesBuilt,
                   std::string* error);
    // The polygon under or nearest `p` within the snap box, or 0.
    dtPolyRef Snap(const float* p, float* nearest) const;
    // The tiles in use, in grid order (z, then x).
    std::vector<const dtMeshTile*> Tiles() const;

private:
    bool Init(const NavBuildSettings& s, const NavTileGrid& g);
    std::size_t Cached(const NavTileInput& input) const;  // SIZE_MAX when it is not kept
    void Keep(NavTileInput&& input, const NavTileData& data);
    bool BuildTiles(const NavGeometry& geometry, const NavTileRange& range,
                    const std::vector<std::pair<int, int>>& tiles, std::string* error);
    void CountPolygons();
};

// Checks `settings` and the triangle list (indices in range, finite vertices); false with the
// reason when the geometry cannot be built.
bool NavGeometryProblem(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* error);
// Why the triangles of one collider (`piece`, inside `box`) cannot go into a mesh built with
// `settings`; empty when they can.
std::string NavShapeProblem(const NavGeometry& piece, const NavBounds& box, const NavBuildSettings& settings);
// The box of each triangle.
std::vector<NavBounds> TriangleBounds(const NavGeometry& geometry);
void GatherTileInput(const NavGeometry& geometry, const std::vector<NavBounds>& triangleBounds,
                     const NavBuildSettings& settings, const NavTileGrid& grid, int tx, int tz, NavTileInput* out);
// Runs the Recast pipeline over `input` (gathered from `geometry` with the same settings and grid).
bool BuildTileData(const NavGeometry& geometry, const NavTileInput& input, const NavBuildSettings& settings,
                   const NavTileGrid& grid, int maxPolygons, NavTileData* out, std::string* error);

}  // namespace dh
