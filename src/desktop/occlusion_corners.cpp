#include "desktop/occlusion_corners.h"

#include <algorithm>
#include <cmath>

namespace dh {

namespace {

// Where the test points lie: this far past the edge (inside a floor the wall stands on, a wall it
// meets), this far in front of the face, and this far apart along the edge on each side of the
// vertex's own place on it.
constexpr float kPastEdge = 0.05f;
constexpr float kInFront = 0.15f;
constexpr float kAlong = 0.3f;
constexpr float kPlaneSlab = 0.2f;
constexpr float kTouch = 0.01f;  // a solid this near a point holds it (faces that only touch)
constexpr float kEndGap = 0.1f;

bool Inside(const CornerSolid& s, Vec3 world) {
    Vec3 p = glm::inverse(s.rotation) * (world - s.centre);
    Vec3 half = glm::abs(s.size) * 0.5f;
    if (s.plane) {
        p.y += kPlaneSlab * 0.5f;
        half.y = kPlaneSlab * 0.5f;
    }
    return std::abs(p.x) <= half.x + kTouch && std::abs(p.y) <= half.y + kTouch && std::abs(p.z) <= half.z + kTouch;
}

bool Closed(const std::vector<CornerSolid>& solids, Vec3 world) {
    return std::any_of(solids.begin(), solids.end(), [&](const CornerSolid& s) { return Inside(s, world); });
}

// The share of the three points near the vertex's place on one edge that a solid holds. `at` is
// that place and `out` the way off the face across the edge (both in the shape's scaled axes),
// `along` the edge's direction and `reach` how far the edge runs each way from `at`.
float EdgeCover(Vec3 at, Vec3 out, Vec3 along, Vec2 reach, Vec3 normal, Vec3 centre, const glm::mat3& turn,
                const std::vector<CornerSolid>& solids) {
    int closed = 0;
    for (const float s : {-kAlong, 0.0f, kAlong}) {
        // Kept off the edge's own ends, where the solid that closes the next edge would count.
        const float t = std::clamp(s, kEndGap - reach.x, reach.y - kEndGap);
        const Vec3 local = at + out * kPastEdge + normal * kInFront + along * t;
        closed += Closed(solids, centre + turn * local) ? 1 : 0;
    }
    return static_cast<float>(closed) / 3.0f;
}

}  // namespace

std::array<std::uint8_t, 4> CornerCover(const CornerVertex& v, Vec3 centre, Quat rotation, Vec3 scale,
                                        const std::vector<CornerSolid>& solids) {
    std::array<std::uint8_t, 4> cover{};
    const float su = std::abs(glm::dot(scale, glm::abs(v.alongU))), sv = std::abs(glm::dot(scale, glm::abs(v.alongV)));
    if (su < kCornerFaceMetres || sv < kCornerFaceMetres) return cover;
    const glm::mat3 turn = glm::mat3_cast(rotation);
    const Vec3 sized = v.position * scale;
    // The face's axes in the shape's scaled axes: unit vectors, as the unit mesh's are.
    const Vec3 u = v.alongU, w = v.alongV, n = v.normal;
    const float pu = glm::dot(sized, u), pv = glm::dot(sized, w);
    const Vec2 alongV{pv + 0.5f * sv, 0.5f * sv - pv}, alongU{pu + 0.5f * su, 0.5f * su - pu};
    const std::array<float, 4> share{
        EdgeCover(sized - u * (pu + 0.5f * su), -u, w, alongV, n, centre, turn, solids),
        EdgeCover(sized + u * (0.5f * su - pu), u, w, alongV, n, centre, turn, solids),
        EdgeCover(sized - w * (pv + 0.5f * sv), -w, u, alongU, n, centre, turn, solids),
        EdgeCover(sized + w * (0.5f * sv - pv), w, u, alongU, n, centre, turn, solids),
    };
    for (std::size_t e = 0; e < 4; ++e) cover[e] = static_cast<std::uint8_t>(std::lround(share[e] * 255.0f));
    return cover;
}

void CornerShade::Begin(std::uint64_t solidsKey) {
    if (solidsKey == solidsKey_) return;
    solidsKey_ = solidsKey;
    entries_.clear();
}

const std::vector<CornerShade::Cover>& CornerShade::For(const void* key, int meshId, Vec3 centre, Quat rotation,
                                                        Vec3 scale, const std::vector<CornerVertex>& mesh,
                                                        const Solids& solids) {
    Entry& e = entries_[key];
    if (e.meshId == meshId && e.centre == centre && e.rotation == rotation && e.scale == scale &&
        e.covers.size() == mesh.size())
        return e.covers;
    e.meshId = meshId, e.centre = centre, e.rotation = rotation, e.scale = scale;
    // Only the solids that come near the shape are tested.
    const float reach = 0.5f * glm::length(scale) + kInFront + kAlong;
    near_.clear();
    for (const CornerSolid& s : solids())
        if (glm::length(s.centre - centre) <= reach + 0.5f * glm::length(s.size) + kPlaneSlab) near_.push_back(s);
    e.covers.resize(mesh.size());
    for (std::size_t i = 0; i < mesh.size(); ++i) e.covers[i] = CornerCover(mesh[i], centre, rotation, scale, near_);
    return e.covers;
}

}  // namespace dh
