/*
 * Builds the unit meshes (boxes, spheres, capsules, cylinders and planes) on the processor,
 * centred on the origin and at most one unit across. Each builder fills in vertices with normals
 * and surface axes, then indexes them without regard to which way a triangle turns. BuildMeshes
 * collects the results and runs FixWinding over them, which orders the triangles by their vertex
 * normals, so those normals must point outwards before it runs.
 */
#include "desktop/render_meshes.h"

#include <cmath>

namespace dh::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// A vertex of a flat face: `u` goes in twice, as the tangent and as the face's own axis, while arc
// and side stay zero.
MeshVertex Flat(Vec3 p, Vec3 n, Vec3 u, Vec3 v) { return {p, n, u, u, v, Vec2{0.0f}, 0.0f}; }

Mesh BoxMesh() {
    Mesh m;
    const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // Normal, then the face's u and v axes.
    const std::array<std::array<Vec3, 3>, 6> faces{
        {{X, Z, Y}, {-X, Z, Y}, {Y, X, Z}, {-Y, X, Z}, {Z, X, Y}, {-Z, X, Y}}};
    for (const auto& f : faces) {
        // Four fresh vertices per face, 24 in all, because a corner shared by three faces needs
        // three normals.
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const Vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, v = f[2] * 0.5f;
        for (const Vec3 p : {c - u - v, c + u - v, c + u + v, c - u + v})
            m.vertices.push_back(Flat(p, f[0], f[1], f[2]));
        m.Tri(base, base + 1, base + 2);
        m.Tri(base, base + 2, base + 3);
    }
    return m;
}

// Rings from the top pole down; `split` makes the capsule's two caps (the equator ring twice).
Mesh RoundMesh(int segments, int rings, bool split) {
    Mesh m;
    std::vector<std::pair<float, float>> ringList;  // polar angle, side
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        if (!split) {
            ringList.push_back({theta, 0.0f});
        } else if (2 * r < rings) {
            ringList.push_back({theta, 1.0f});
        } else if (2 * r == rings) {
            // With 10 rings, ring 5 lies on the equator and goes in once for each cap. An odd
            // count has no such ring: of 7, ring 3 gets side 1 and ring 4 side -1, and the band
            // between them joins the caps.
            ringList.push_back({theta, 1.0f});
            ringList.push_back({theta, -1.0f});
        } else {
            ringList.push_back({theta, -1.0f});
        }
    }
    // The first and last vertex of a ring share a place but not an angle (0 and 2 pi), so arc runs
    // on across the seam instead of jumping back.
    for (const auto& [theta, side] : ringList)
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            MeshVertex v{};
            v.position = n * 0.5f;
            v.normal = n;
            // Taken from phi alone, so it keeps unit length at the poles, where the ring shrinks
            // to a point.
            v.tangent = {-std::sin(phi), 0.0f, std::cos(phi)};
            v.arc = {phi, theta};
            v.side = side;
            m.vertices.push_back(v);
        }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    // Counts the rings really listed, since a doubled equator makes one more than `rings` + 1.
    for (std::uint32_t r = 0; r + 1 < ringList.size(); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            m.Tri(a, c, b);
            m.Tri(b, c, d);
        }
    return m;
}

Mesh CylinderMesh(int segments) {
    Mesh m;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 n{std::cos(phi), 0.0f, std::sin(phi)};
        // Top before bottom, so even indices are the upper rim and odd ones the lower; the side's
        // triangles rely on it.
        for (const float y : {0.5f, -0.5f}) {
            MeshVertex v{};
            v.position = n * 0.5f + Vec3{0, y, 0};
            v.normal = n;
            v.tangent = {-std::sin(phi), 0.0f, std::cos(phi)};
            v.alongV = {0, 1, 0};
            v.arc = {phi, 0.0f};
            m.vertices.push_back(v);
        }
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        const std::uint32_t a = 2 * s;
        m.Tri(a, a + 1, a + 2);
        m.Tri(a + 1, a + 3, a + 2);
    }
    // The caps get rim vertices of their own, as the side's normals point outwards and not along
    // the axis.
    for (float y : {0.5f, -0.5f}) {
        const Vec3 n{0, y * 2.0f, 0};
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back(Flat({0, y, 0}, n, {1, 0, 0}, {0, 0, 1}));
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            m.vertices.push_back(Flat({0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, n, {1, 0, 0}, {0, 0, 1}));
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s)
            m.Tri(centre, centre + 1 + s, centre + 2 + s);
    }
    return m;
}

// A grid rather than two triangles: fog and the lesser lights are reckoned at the corners, and a
// floor can be large.
Mesh PlaneMesh(int cells) {
    // `cells` must be at least 1, as it divides the positions; 16 gives 17 x 17 = 289 vertices and
    // 512 triangles.
    Mesh m;
    const auto kCells = static_cast<std::uint32_t>(cells);
    const auto span = static_cast<float>(cells);
    for (std::uint32_t z = 0; z <= kCells; ++z)
        for (std::uint32_t x = 0; x <= kCells; ++x)
            m.vertices.push_back(Flat({static_cast<float>(x) / span - 0.5f, 0, static_cast<float>(z) / span - 0.5f},
                                      {0, 1, 0}, {1, 0, 0}, {0, 0, 1}));
    for (std::uint32_t z = 0; z < kCells; ++z)
        for (std::uint32_t x = 0; x < kCells; ++x) {
            const std::uint32_t a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            m.Tri(a, b, d);
            m.Tri(a, d, c);
        }
    return m;
}

}  // namespace

// Swaps two corners of a triangle whose cross product points against the sum of its vertex
// normals, leaving it counter-clockwise seen from outside. A triangle without area gives zero and
// stays as it is.
void Mesh::FixWinding() {
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const auto P = [&](std::size_t k) {
            const MeshVertex& v = vertices[indices[t + k]];
            // Moves the caps apart for the test only: the doubled equator rings coincide, so the
            // band between them would otherwise have no area and no direction to compare.
            return v.position + Vec3{0.0f, v.side * 0.25f, 0.0f};
        };
        const auto N = [&](std::size_t k) { return vertices[indices[t + k]].normal; };
        const Vec3 face = glm::cross(P(1) - P(0), P(2) - P(0));
        if (glm::dot(face, N(0) + N(1) + N(2)) < 0.0f) std::swap(indices[t + 1], indices[t + 2]);
    }
}

std::array<Mesh, kMeshCount> BuildMeshes() {
    // A mesh's place here is its index in the result: the box, three spheres and three capsules
    // from fine to coarse, two cylinders, four planes. Too short a list would still compile and
    // leave empty meshes at the end.
    std::array<Mesh, kMeshCount> meshes{BoxMesh(),          RoundMesh(16, 10, false), RoundMesh(11, 7, false),
                                        RoundMesh(7, 5, false), RoundMesh(16, 10, true), RoundMesh(11, 7, true),
                                        RoundMesh(7, 5, true),  CylinderMesh(16),        CylinderMesh(8),
                                        PlaneMesh(16),      PlaneMesh(8),             PlaneMesh(4),
                                        PlaneMesh(2)};
    for (Mesh& mesh : meshes) mesh.FixWinding();
    return meshes;
}

}  // namespace dh::render
