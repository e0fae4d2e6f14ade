#pragma once
// The shade of the corners: where a wall meets the floor, the ceiling or another wall, less of
// the room's light reaches it. Each big face (a wall, a floor, a ceiling: a box face or a plane at
// least 1.2 m wide both ways) darkens towards those of its edges that another solid closes, by how
// much of the edge near each vertex it closes; an edge in the open (a wall's top in the yard, a
// table's rim) stays as lit as the rest of the face.
//
// What closes an edge is found by a distance test against the scene's solids (its opaque boxes
// and models' boxes, and its planes as thin slabs below their face): points just past the edge and
// a little in front of the face, a few along the edge near the vertex. The result is kept per
// shape and mesh, and found again only when the shape moves, its mesh changes or the scene's
// solids do, so the same scene always shades alike and a still frame costs no tests at all.

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace dh {

// A solid that can close a corner: a box of full `size` (a plane: its x and z, any y).
struct CornerSolid {
    Vec3 centre;
    Quat rotation;
    Vec3 size;
    bool plane = false;  // solid only in the 0.2 m below its face
};

// A vertex of a unit mesh as the corners see it: its place and the axes of its face (zero for a
// round shape, which has no edges to darken).
struct CornerVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 alongU, alongV;
};

inline constexpr float kCornerFaceMetres = 1.2f;  // a face at least this wide both ways is a wall or floor
inline constexpr float kCornerNoEdge = 100.0f;    // metres: no corner to darken

// How much each of the face's four edges (-u, +u, -v, +v) is closed near vertex `v` of a unit mesh
// scaled by `scale` and placed at `centre`, turned by `rotation`: 0 open to 255 closed.
std::array<std::uint8_t, 4> CornerCover(const CornerVertex& v, Vec3 centre, Quat rotation, Vec3 scale,
                                        const std::vector<CornerSolid>& solids);

class CornerShade {
public:
    using Cover = std::array<std::uint8_t, 4>;
    using Solids = std::function<const std::vector<CornerSolid>&()>;

    // Starts a frame. `solidsKey` changes when the scene's solids may have (another scene, a shape
    // come or gone); then every shape's corners are found again.
    void Begin(std::uint64_t solidsKey);
    // The cover of every vertex of `mesh` (unit mesh `meshId`) for the shape `key` placed so;
    // `solids` gives the scene's solids, asked for only when the covers must be found.
    const std::vector<Cover>& For(const void* key, int meshId, Vec3 centre, Quat rotation, Vec3 scale,
                                  const std::vector<CornerVertex>& mesh, const Solids& solids);

private:
    struct Entry {
        int meshId = -1;
        Vec3 centre{0.0f}, scale{0.0f};
        Quat rotation{1, 0, 0, 0};
        std::vector<Cover> covers;
    };
    std::unordered_map<const void*, Entry> entries_;
    std::uint64_t solidsKey_ = 0;
    std::vector<CornerSolid> near_;
};

}  // namespace dh
