#pragma once
// What the navigation code of this folder shares about a built mesh: the Detour objects behind a
// NavMesh and the conversions between our vectors and Detour's float triples. Engine-internal;
// game code sees only platform/navigation.h.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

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

struct NavMesh::Impl {
    static constexpr int kMaxPathPolys = 1024;
    static constexpr int kMaxCorners = 256;
    static constexpr int kMaxSearchNodes = 4096;

    std::unique_ptr<dtNavMesh, decltype(&dtFreeNavMesh)> mesh{nullptr, &dtFreeNavMesh};
    std::unique_ptr<dtNavMeshQuery, decltype(&dtFreeNavMeshQuery)> query{nullptr, &dtFreeNavMeshQuery};
    dtQueryFilter filter;  // every polygon (each carries flag 1), every area at cost 1
    NavBuildSettings settings;
    int polygons = 0;
    // How far a point is looked for when it is put onto the mesh (half extents, metres).
    float snap[3] = {2.0f, 2.2f, 2.0f};
    // Points in and out of Detour's float triples.
    static void In(const Vec3& v, float* out) { ToDt(v, out); }
    static Vec3 Out(const float* v) { return FromDt(v); }

    // Scratch for the path queries (main thread only, like every query).
    mutable std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
    mutable std::vector<float> corners = std::vector<float>(kMaxCorners * 3);

    void Reset();
    // Takes a copy of serialised tile data (dtCreateNavMeshData's output).
    bool Load(const std::vector<unsigned char>& data, const NavBuildSettings& s, int polygonCount);
    // The polygon under or nearest `p` within the snap box, or 0.
    dtPolyRef Snap(const float* p, float* nearest) const;
};

// Runs the Recast pipeline over `geometry`; on success `data` holds one tile of Detour data.
bool BuildNavData(const NavGeometry& geometry, const NavBuildSettings& settings,
                  std::vector<unsigned char>* data, int* polygons, std::string* error);

}  // namespace dh
