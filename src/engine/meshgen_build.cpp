/*
 * Builds triangle meshes from simple solids, appending them to a model whose geometry is grouped
 * by material. Use picks the current part and colour, and the shape methods then write vertices
 * through Add and indices straight into that part, so a part must be chosen before a shape is
 * made. Box hands its faces to Polygon, Rod places a Lathe, and Lathe closes its ends with
 * Polygon. Indices count from the part's vertex total at the time a shape or face starts, which
 * lets many shapes share one part. ComputeBounds reads the finished vertices, so it belongs after
 * the last shape.
 */
#include "engine/meshgen_build.h"

#include <algorithm>
#include <cmath>

namespace dh::meshgen {

namespace {
constexpr float kPi = 3.14159265358979f;

// Degenerate input, such as the cross product of a sliver, gets the fallback instead of a division
// by almost zero.
Vec3 SafeNormal(Vec3 v, Vec3 fallback = kUp) {
    const float len = glm::length(v);
    return len > 1e-8f ? v / len : fallback;
}

// Twice the signed area of abc: positive when c lies left of the line from a to b. For (0,0),
// (1,0), (0,1) it gives 1.
float Cross2(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Expects abc counter-clockwise. Points on an edge or corner count as inside.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross2(a, b, p) >= 0.0f && Cross2(b, c, p) >= 0.0f && Cross2(c, a, p) >= 0.0f;
}
}  // namespace

Place Place::Turned(Vec3 o, Vec3 degrees) { return {o, QuatFromEulerDegrees(degrees)}; }

// Projects the point along the normal's largest axis, so the coordinates stay in metres. Ties go
// to x, then y: a normal of (0,1,0) gives (x, z).
Vec2 BoxUV(Vec3 p, Vec3 n) {
    const Vec3 a = glm::abs(n);
    if (a.x >= a.y && a.x >= a.z) return {p.z, p.y};
    if (a.y >= a.z) return {p.x, p.z};
    return {p.x, p.y};
}

void ComputeBounds(Model& model) {
    bool first = true;
    for (const Part& part : model.parts)
        for (const Vertex& v : part.vertices) {
            // The first vertex seeds both corners, otherwise old bounds or the origin would be
            // kept in the box. A model with no vertices leaves its bounds as they were.
            if (first) {
                model.boundsMin = model.boundsMax = v.position;
                first = false;
            }
            model.boundsMin = glm::min(model.boundsMin, v.position);
            model.boundsMax = glm::max(model.boundsMax, v.position);
        }
}

// Material and emissive together identify a part. Colour does not, because Add stores it in each
// vertex, so differently tinted shapes can share a part.
Builder& Builder::Use(std::string_view material, Vec4 color, float emissive) {
    color_ = color;
    for (Part& p : model_.parts)
        if (p.material == material && p.emissive == emissive) {
            part_ = &p;
            return *this;
        }
    model_.parts.push_back(Part{std::string(material), {}, {}, emissive});
    // Taken again after the push, which may move the parts in memory and leave earlier pointers to
    // them dangling.
    part_ = &model_.parts.back();
    return *this;
}

std::uint32_t Builder::Add(Vec3 p, Vec3 n, Vec2 uv) {
    part_->vertices.push_back({p, n, uv, color_});
    return static_cast<std::uint32_t>(part_->vertices.size() - 1);
}

// The corners must come counter-clockwise seen from outside; unlike Polygon, nothing here turns
// them round. Each triangle owns its three vertices, which keeps it flat shaded.
void Builder::Triangle(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = SafeNormal(glm::cross(b - a, c - a));
    const std::uint32_t i = Add(a, n, BoxUV(a, n));
    Add(b, n, BoxUV(b, n));
    Add(c, n, BoxUV(c, n));
    part_->indices.insert(part_->indices.end(), {i, i + 1, i + 2});
}

// Makes a flat face whose points may run either way round: the normal is compared with the
// direction from `inside` to the face's centre and flipped if it points inwards. The points must
// go round the outline in order, and the outline should be convex because it is filled as a fan
// from the first point.
void Builder::Polygon(const std::vector<Vec3>& pts, Vec3 inside) {
    if (pts.size() < 3) return;
    Vec3 centre(0.0f), n(0.0f);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        centre += pts[i];
        n += glm::cross(pts[i], pts[(i + 1) % pts.size()]);  // Newell's normal
    }
    centre /= static_cast<float>(pts.size());
    n = SafeNormal(n);
    const bool flip = glm::dot(n, centre - inside) < 0.0f;
    if (flip) n = -n;
    const auto base = static_cast<std::uint32_t>(part_->vertices.size());
    for (const Vec3& p : pts) Add(p, n, BoxUV(p, n));
    for (std::uint32_t i = 1; i + 1 < pts.size(); ++i) {
        // A flipped normal needs reversed winding too, or the face would be seen as a back face.
        if (flip)
            part_->indices.insert(part_->indices.end(), {base, base + i + 1, base + i});
        else
            part_->indices.insert(part_->indices.end(), {base, base + i, base + i + 1});
    }
}

void Builder::Box(Vec3 size, const Place& at, float bevel) {
    const Vec3 h = size * 0.5f;
    // Stopping at nine tenths of the smallest half extent leaves some of each flat face. A box of
    // 1 x 1 x 0.1 has a smallest half extent of 0.05, so its bevel is at most 0.045.
    bevel = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.9f);
    const Vec3 centre = at.Point(Vec3(0.0f));
    // Each corner (signs s) gives three points, one on each of the faces that meet there; with no
    // bevel they coincide.
    auto corner = [&](Vec3 s, int face) {
        Vec3 p = s * h;
        for (int a = 0; a < 3; ++a)
            if (a != face) p[a] -= s[a] * bevel;
        return at.Point(p);
    };
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<Vec3> face;
            // The signs walk round the face, so the outline never crosses itself. Its direction
            // differs between the two sides, which Polygon evens out using the centre.
            for (auto [su, sv] : {std::pair{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}}) {
                Vec3 s(0.0f);
                s[axis] = side;
                s[u] = su;
                s[v] = sv;
                face.push_back(corner(s, axis));
            }
            Polygon(face, centre);
        }
    if (bevel <= 0.0f) return;
    // The bevels along the twelve edges and the triangles at the eight corners.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float su : {-1.0f, 1.0f})
            for (float sv : {-1.0f, 1.0f}) {
                Vec3 lo(0.0f), hi(0.0f);
                lo[axis] = -1.0f;
                hi[axis] = 1.0f;
                lo[u] = hi[u] = su;
                lo[v] = hi[v] = sv;
                // Two points lie on the u face and two on the v face, so the strip joins the edges
                // that the bevel pulled apart.
                Polygon({corner(lo, u), corner(hi, u), corner(hi, v), corner(lo, v)}, centre);
            }
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const Vec3 s(sx, sy, sz);
                Polygon({corner(s, 0), corner(s, 1), corner(s, 2)}, centre);
            }
}

// Turns a profile of radius and height about the Y axis. The profile must run from bottom to top,
// since the normals, winding and caps all take the outside to be on its right.
void Builder::Lathe(const std::vector<RY>& profile, int segments, const Place& at, bool smooth) {
    if (profile.size() < 2 || segments < 3) return;
    const std::size_t n = profile.size();
    // Normals in the profile's plane (r, y), per segment and (when smooth) per point.
    std::vector<Vec2> segN(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vec2 d(profile[i + 1].r - profile[i].r, profile[i + 1].y - profile[i].y);
        const float len = glm::length(d);
        // The segment's direction turned a quarter to the right: straight up, (0,1), gives (1,0),
        // away from the axis. A segment of no length takes that same outward normal.
        segN[i] = len > 1e-8f ? Vec2(d.y, -d.x) / len : Vec2(1.0f, 0.0f);
    }
    auto ringPoint = [&](float r, float y, int s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        return Vec3(r * std::sin(a), y, r * std::cos(a));
    };
    auto ringNormal = [&](Vec2 nr, int s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        return Vec3(nr.x * std::sin(a), nr.y, nr.x * std::cos(a));
    };
    float along = 0.0f;  // metres along the profile, for the v coordinate
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const RY a = profile[i], b = profile[i + 1];
        const float len = std::hypot(b.r - a.r, b.y - a.y);
        Vec2 na = segN[i], nb = segN[i];
        if (smooth) {
            // Averaging with the neighbouring segment makes both sides of a joint agree, which
            // hides the crease. The two ends of the profile have no neighbour and keep their own
            // normal.
            if (i > 0) na = glm::normalize(segN[i - 1] + segN[i]);
            if (i + 2 < n) nb = glm::normalize(segN[i] + segN[i + 1]);
        }
        const auto base = static_cast<std::uint32_t>(part_->vertices.size());
        // One column more than there are segments: the last repeats the first in position but has
        // u at the full circumference, so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float u = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Add(at.Point(ringPoint(a.r, a.y, s)), at.Dir(ringNormal(na, s)), {u * a.r, along});
            Add(at.Point(ringPoint(b.r, b.y, s)), at.Dir(ringNormal(nb, s)),
                {u * b.r, along + len});
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a0 = base + 2 * s, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
            // Outward: the profile runs up with the outside on its right (+r), the ring turns
            // from +z towards +x.
            if (a.r > 1e-6f) part_->indices.insert(part_->indices.end(), {a0, a1, b0});
            // At radius zero a whole ring falls on one point, so the triangle with two corners
            // there has no area and is left out.
            if (b.r > 1e-6f) part_->indices.insert(part_->indices.end(), {b0, a1, b1});
        }
        along += len;
    }
    auto cap = [&](RY p, bool top) {
        if (p.r <= 1e-6f) return;
        std::vector<Vec3> pts;
        for (int s = 0; s < segments; ++s) pts.push_back(at.Point(ringPoint(p.r, p.y, s)));
        // The reference point lies one metre towards the body's side of the cap, below the top or
        // above the bottom, so Polygon faces the cap outwards.
        Polygon(pts, at.Point(Vec3(0.0f, p.y + (top ? -1.0f : 1.0f), 0.0f)));
    };
    cap(profile.front(), false);
    cap(profile.back(), true);
}

// The ring lies flat about the Y axis. `radius` reaches the middle of the tube and `tube` is the
// tube's own radius, so 0.5 and 0.1 give an outer radius of 0.6 and a height of 0.2.
void Builder::Torus(float radius, float tube, int segments, int sides, const Place& at) {
    const auto base = static_cast<std::uint32_t>(part_->vertices.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir(std::sin(a), 0.0f, std::cos(a));
        for (int j = 0; j <= sides; ++j) {
            const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
            const Vec3 n = dir * std::cos(b) + kUp * std::sin(b);
            Add(at.Point(dir * radius + n * tube), at.Dir(n),
                {a * radius, b * tube});
        }
    }
    // Both directions repeat their first vertices at the end for the texture seam, hence sides + 1
    // vertices in a row.
    const auto row = static_cast<std::uint32_t>(sides + 1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i)
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(sides); ++j) {
            const std::uint32_t p = base + i * row + j, q = p + row;
            part_->indices.insert(part_->indices.end(), {p, q, p + 1, p + 1, q, q + 1});
        }
}

// The outline must be simple and counter-clockwise seen from +Z: side normals point to the right
// of each edge, and ears are found by left turns. It may be concave. The depth is centred on z =
// 0.
void Builder::Extrude(const std::vector<Vec2>& outline, float depth, const Place& at) {
    const std::size_t n = outline.size();
    if (n < 3) return;
    const float hz = depth * 0.5f;
    // Sides: one quad per edge, each with its own normal.
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % n];
        const Vec2 d = b - a;
        const float len = glm::length(d);
        if (len < 1e-7f) continue;
        const Vec3 nn = at.Dir(Vec3(d.y / len, -d.x / len, 0.0f));
        const Vec3 p0 = at.Point({a.x, a.y, -hz}), p1 = at.Point({b.x, b.y, -hz});
        const Vec3 p2 = at.Point({b.x, b.y, hz}), p3 = at.Point({a.x, a.y, hz});
        const auto base = static_cast<std::uint32_t>(part_->vertices.size());
        Add(p0, nn, {0.0f, -hz});
        Add(p1, nn, {len, -hz});
        Add(p2, nn, {len, hz});
        Add(p3, nn, {0.0f, hz});
        part_->indices.insert(part_->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Front and back: the outline cut into ears.
    std::vector<std::uint32_t> ears;
    // Outline indices still to be cut. Ears store these original indices, so they stay valid as
    // the list shrinks.
    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i) left[i] = i;
    while (left.size() > 3) {
        bool cut = false;
        for (std::size_t k = 0; k < left.size() && !cut; ++k) {
            const std::size_t ia = left[(k + left.size() - 1) % left.size()], ib = left[k],
                              ic = left[(k + 1) % left.size()];
            const Vec2 a = outline[ia], b = outline[ib], c = outline[ic];
            // A right turn or a straight run cannot be an ear.
            if (Cross2(a, b, c) <= 0.0f) continue;
            bool clear = true;
            for (std::size_t m : left)
                if (m != ia && m != ib && m != ic && InTriangle(outline[m], a, b, c)) clear = false;
            if (!clear) continue;
            ears.insert(ears.end(), {static_cast<std::uint32_t>(ia), static_cast<std::uint32_t>(ib),
                                     static_cast<std::uint32_t>(ic)});
            // Removing the tip leaves a smaller polygon, and the scan starts again because the
            // neighbours have changed. An L of six points loses three ears, and the last three
            // points make the fourth triangle.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
            cut = true;
        }
        if (!cut) break;  // not a simple polygon: keep what was cut
    }
    if (left.size() == 3)
        ears.insert(ears.end(), {static_cast<std::uint32_t>(left[0]), static_cast<std::uint32_t>(left[1]),
                                 static_cast<std::uint32_t>(left[2])});
    for (float side : {1.0f, -1.0f}) {
        const Vec3 nn = at.Dir({0.0f, 0.0f, side});
        const auto base = static_cast<std::uint32_t>(part_->vertices.size());
        // Each face gets its own copy of the outline because the normals differ. The ears fit
        // both, with the winding reversed for the back.
        for (const Vec2& p : outline) Add(at.Point({p.x, p.y, side * hz}), nn, p);
        for (std::size_t t = 0; t < ears.size(); t += 3) {
            if (side > 0.0f)
                part_->indices.insert(part_->indices.end(), {base + ears[t], base + ears[t + 1], base + ears[t + 2]});
            else
                part_->indices.insert(part_->indices.end(), {base + ears[t], base + ears[t + 2], base + ears[t + 1]});
        }
    }
}

void Builder::Ellipsoid(Vec3 size, int segments, const Place& at) {
    // A unit sphere's profile, stretched to the extents afterwards (normals by the inverse).
    const int rings = std::max(4, segments / 2);
    const Vec3 h = size * 0.5f;
    const auto base = static_cast<std::uint32_t>(part_->vertices.size());
    for (int i = 0; i <= rings; ++i) {
        const float th = kPi * static_cast<float>(i) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float ph = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 u(std::sin(th) * std::sin(ph), -std::cos(th), std::sin(th) * std::cos(ph));
            // Dividing by the half extents keeps the normal perpendicular to the stretched
            // surface, so no extent may be zero. The texture coordinates scale with the x and y
            // half extents, which on a sphere is true metres at the equator.
            Add(at.Point(u * h), at.Dir(SafeNormal(u / h)), {ph * h.x, th * h.y});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(rings); ++i)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t p = base + i * row + s, q = p + row;
            // The first ring is the bottom pole and the last the top one. Each is a single point,
            // so the triangle with an edge along it is dropped.
            if (i > 0) part_->indices.insert(part_->indices.end(), {p, p + 1, q});
            if (i + 1 < static_cast<std::uint32_t>(rings)) part_->indices.insert(part_->indices.end(), {q, p + 1, q + 1});
        }
}

// `d` is the diameter. The lathe starts at `a` and runs `len` along its local Y, which the
// rotation turns towards `b`. Ends that coincide draw nothing, as they give no direction.
void Builder::Rod(Vec3 a, Vec3 b, float d, int segments) {
    const Vec3 axis = b - a;
    const float len = glm::length(axis);
    if (len < 1e-6f) return;
    const Vec3 dir = axis / len;
    // Turning up into its opposite has no single axis, so a direction close to straight down uses
    // a half turn about kRight instead.
    const Quat q = glm::dot(dir, kUp) < -0.999f ? glm::angleAxis(kPi, kRight) : Quat(kUp, dir);
    Lathe({{d * 0.5f, 0.0f}, {d * 0.5f, len}}, segments, Place{a, q});
}

}  // namespace dh::meshgen
