#pragma once
// The unit meshes every primitive shape is drawn from, and the frame's world-space vertex list
// that they are placed into on the processor.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace dh::render {

// A vertex of a unit mesh (a shape of size 1 around the origin). Besides the position and normal
// it says how to lay a texture on it in metres once the mesh is scaled to its shape:
//   u = arc.x * radius + dot(position * scale, alongU)
//   v = arc.y * radius + dot(position * scale, alongV) (+ the capsule's shift, see `side`)
// where radius is half the shape's width: flat faces follow their own two axes, round ones their
// angles, so no texture is stretched however the shape is sized.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 tangent;  // the direction u grows in, along the surface
    Vec3 alongU{0.0f}, alongV{0.0f};
    Vec2 arc{0.0f};
    float side = 0.0f;  // capsules: +1 upper cap, -1 lower cap (moved apart by the shape's shift)
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    // Every triangle wound counter-clockwise about its outward normal, whatever the builder did.
    void FixWinding();
};

// The meshes, one after another. Round kinds come in three levels of detail, picked by the
// shape's size on screen (its bounding sphere's radius in pixels).
enum MeshId : std::size_t {
    kBoxMesh,
    kSphereNear,
    kSphereMid,
    kSphereFar,
    kCapsuleNear,
    kCapsuleMid,
    kCapsuleFar,
    kCylinderNear,
    kCylinderFar,
    kPlane16,  // cells a side
    kPlane8,
    kPlane4,
    kPlane2,
    kMeshCount
};

// Every mesh, in MeshId order.
std::array<Mesh, kMeshCount> BuildMeshes();

// One vertex of the frame's batch: every shape placed in the world, so the opaque ones of every
// kind go to the GPU as one list and are drawn near to far in one call.
struct BatchVertex {
    float world[3];
    float normal[3];   // not normalised
    float tangent[3];  // not normalised
    float uv[2];       // in texture repeats
    float color[4];    // linear
    float glow;
    float layer;                 // texture layer: 0 plain, 1 + the material's index
    // Metres to the four edges of a wall's, floor's or ceiling's face where another solid closes
    // the edge and the corner darkens, divided by how much it closes it (occlusion_corners.h):
    // a partly closed edge darkens a narrower band. Far off for an open edge and everything else.
    float edges[4];
    std::uint8_t lights[4];      // light index + 1, 0 for none; the strongest first
};
static_assert(sizeof(BatchVertex) == 88);

}  // namespace dh::render
