// The colliders behind a scene's navigation mesh.

#include "engine/navigation_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/navigation_detour.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace dh {

namespace {

// What the collection asks of a component's class, worked out once for each class (a class
// table makes one type only): a dynamic_cast compares type names up the tree, and a scene holds
// thousands of components.
class Kinds {
public:
    static constexpr uint8_t kCollider = 1, kAgent = 2;
    uint8_t Of(const Component& c) {
        const ClassInfo* info = &c.classInfo();
        // Direct-mapped: a class whose slot another took is worked out again.
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(info) / alignof(ClassInfo)) % slots_.size()];
        if (slot.info != info) {
            slot.info = info;
            slot.kind = (dynamic_cast<const Collider*>(&c) ? kCollider : 0) |
                        (dynamic_cast<const NavMeshAgent*>(&c) ? kAgent : 0);
        }
        return slot.kind;
    }

private:
    struct Slot {
        const ClassInfo* info = nullptr;
        uint8_t kind = 0;
    };
    std::array<Slot, 256> slots_{};
};

// One collider as it is collected (Refresh reads the same again each frame).
NavSource Read(const Collider& c, bool onAgent) {
    NavSource s;
    s.collider = &c;
    s.onAgent = onAgent;
    if (onAgent || c.destroyed() || !c.isActiveAndEnabled() || c.isTrigger || c.isKinematic) return s;
    s.role = c.walkable ? NavRole::Walkable : NavRole::Obstacle;
    s.version = c.gameObject().transform().version();
    s.shape = c.shape();
    return s;
}

// Movers never shape the mesh they walk on: a collider on an agent's object (or below it) would
// leave a hole where the agent stood when the mesh was built. `underAgent`: an ancestor has one.
void Collect(const GameObject& o, bool underAgent, Kinds& kinds, std::vector<NavSource>& out) {
    bool onAgent = underAgent;
    bool colliders = false;
    for (const auto& comp : o.components()) {
        const uint8_t kind = comp->destroyed() ? 0 : kinds.Of(*comp);
        onAgent = onAgent || (kind & Kinds::kAgent);
        colliders = colliders || (kind & Kinds::kCollider);
    }
    for (const auto& comp : o.components())
        if (colliders && !comp->destroyed() && (kinds.Of(*comp) & Kinds::kCollider)) {
            const auto& c = static_cast<const Collider&>(*comp);
            out.push_back(Read(c, onAgent));
            out.back().life = c.life();
        }
    for (const auto& child : o.children()) Collect(*child, onAgent, kinds, out);
}

// A capsule (a sphere when `half` is 0) of `radius` around the segment of half length `half`
// along `axis`, as a closed mesh of a dozen sides: coarse, but the grid is coarser still.
void AddCapsule(NavGeometry& g, const Vec3& center, const Quat& rotation, int axis, float radius, float half,
                bool walkable) {
    constexpr int kSides = 12;
    constexpr int kRings = 3;  // per cap, from the pole to the equator
    const Vec3 along = rotation * (axis == 0 ? kRight : axis == 2 ? kForward : kUp);
    Vec3 side = std::abs(along.y) < 0.9f ? glm::normalize(glm::cross(along, kUp)) : kRight;
    side = glm::normalize(side - along * glm::dot(side, along));
    const Vec3 other = glm::cross(along, side);
    // Rings from the bottom pole to the top pole; each cap's equator ring sits at its end of the
    // segment, so a capsule gets its straight middle between them.
    std::vector<std::vector<Vec3>> rings;
    for (int cap = 0; cap < 2; ++cap) {
        for (int r = 0; r <= kRings; ++r) {
            const int step = cap == 0 ? r : kRings - r;
            const float phi = static_cast<float>(step) / kRings * (3.14159265f / 2.0f);  // 0 at the pole
            const float ringRadius = radius * std::sin(phi);
            const float height = radius * std::cos(phi);
            const Vec3 mid = center + along * (cap == 0 ? -(half + height) : (half + height));
            std::vector<Vec3> ring;
            for (int i = 0; i < kSides; ++i) {
                const float theta = static_cast<float>(i) / kSides * 2.0f * 3.14159265f;
                ring.push_back(mid + (side * std::cos(theta) + other * std::sin(theta)) * ringRadius);
            }
            rings.push_back(std::move(ring));
        }
    }
    auto add = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
        if (glm::length(glm::cross(b - a, c - a)) < 1e-9f) return;  // a pole's sliver
        // Wind outwards: away from the nearest point of the core segment.
        const Vec3 centroid = (a + b + c) / 3.0f;
        const float t = std::clamp(glm::dot(centroid - center, along), -half, half);
        const Vec3 out = centroid - (center + along * t);
        if (glm::dot(glm::cross(b - a, c - a), out) >= 0.0f)
            g.AddTriangle(a, b, c, walkable);
        else
            g.AddTriangle(a, c, b, walkable);
    };
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
        for (int i = 0; i < kSides; ++i) {
            const int j = (i + 1) % kSides;
            add(rings[r][static_cast<std::size_t>(i)], rings[r][static_cast<std::size_t>(j)],
                rings[r + 1][static_cast<std::size_t>(j)]);
            add(rings[r][static_cast<std::size_t>(i)], rings[r + 1][static_cast<std::size_t>(j)],
                rings[r + 1][static_cast<std::size_t>(i)]);
        }
}

void Append(NavGeometry& g, const NavGeometry& piece) {
    const auto base = static_cast<int32_t>(g.vertices.size());
    g.vertices.insert(g.vertices.end(), piece.vertices.begin(), piece.vertices.end());
    for (int32_t i : piece.indices) g.indices.push_back(base + i);
    g.walkable.insert(g.walkable.end(), piece.walkable.begin(), piece.walkable.end());
}

void AddShape(NavGeometry& g, const Transform& t, const ColliderShape& shape, bool walkable) {
    const Quat rotation = t.rotation();
    const Vec3 center = t.position() + rotation * shape.center;
    switch (shape.kind) {
        case ColliderShape::Kind::Box:
            g.AddBox(center, rotation, shape.size, walkable);
            break;
        case ColliderShape::Kind::Sphere:
            AddCapsule(g, center, rotation, 1, shape.radius, 0.0f, walkable);
            break;
        case ColliderShape::Kind::Capsule:
            AddCapsule(g, center, rotation, shape.direction, shape.radius,
                       std::max(shape.height * 0.5f - shape.radius, 0.0f), walkable);
            break;
    }
}

}  // namespace

std::vector<NavSource> CollectSources(Engine& engine) {
    std::vector<NavSource> out;
    Kinds kinds;
    for (GameObject* root : engine.Roots()) Collect(*root, false, kinds, out);
    return out;
}

namespace {
// Reads one known collider as it stands now; false when it has been destroyed.
bool Refresh(const NavSource& k, NavSource& s) {
    if (!k.life || !k.life->target) return false;
    const auto& c = *static_cast<const Collider*>(k.collider);
    s.collider = k.collider;
    s.onAgent = k.onAgent;
    if (!c.gameObject().activeInHierarchy() || k.onAgent || !c.enabled() || c.isTrigger || c.isKinematic ||
        c.destroyed()) {
        s.role = NavRole::None;  // version and shape are not compared then
        return true;
    }
    s.role = c.walkable ? NavRole::Walkable : NavRole::Obstacle;
    s.version = c.gameObject().transform().version();
    s.shape = c.shape();
    return true;
}

// Whether `before` and `now` differ in a way the mesh sees.
SourceChange Difference(const NavSource& before, const NavSource& now) {
    if (before.collider != now.collider || before.role != now.role) return SourceChange::Switched;
    if (now.role != NavRole::None && (before.version != now.version || !(before.shape == now.shape)))
        return SourceChange::Moved;
    return SourceChange::None;
}
}  // namespace

bool RefreshSources(const std::vector<NavSource>& known, std::vector<NavSource>* now) {
    now->resize(known.size());
    for (std::size_t i = 0; i < known.size(); ++i)
        if (!Refresh(known[i], (*now)[i])) return false;
    return true;
}

bool RefreshSources(const std::vector<NavSource>& known, const std::vector<uint32_t>& which,
                    std::vector<NavSource>* now) {
    now->resize(known.size());
    for (const uint32_t i : which)
        if (!Refresh(known[i], (*now)[i])) return false;
    return true;
}

std::vector<uint32_t> LiveSources(const std::vector<NavSource>& known, const std::vector<NavSource>& built,
                                  const std::vector<NavSource>& seen) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < known.size(); ++i) {
        const NavSource& k = known[i];
        const bool tookPart = (i < built.size() && built[i].role != NavRole::None) ||
                              (i < seen.size() && seen[i].role != NavRole::None);
        bool candidate = !k.life || !k.life->target;  // destroyed: the next refresh must see it
        if (!candidate) {
            const auto& c = *static_cast<const Collider*>(k.collider);
            candidate = c.gameObject().activeInHierarchy() && c.enabled() && !c.destroyed();
        }
        if (tookPart || candidate) out.push_back(static_cast<uint32_t>(i));
    }
    return out;
}

bool AdoptSources(std::vector<NavSource>& built, std::vector<NavSource> all) {
    std::size_t k = 0;
    for (NavSource& s : all) {
        if (s.role == NavRole::None) continue;
        while (k < built.size() && built[k].role == NavRole::None) ++k;
        if (k == built.size() || built[k].collider != s.collider || built[k].role != s.role) return false;
        s.version = built[k].version;
        s.shape = built[k].shape;
        s.bounds = built[k].bounds;
        ++k;
    }
    while (k < built.size() && built[k].role == NavRole::None) ++k;
    if (k != built.size()) return false;
    built = std::move(all);
    return true;
}

SourceChange CompareSources(const std::vector<NavSource>& before, const std::vector<NavSource>& now) {
    if (before.size() != now.size()) return SourceChange::Switched;
    SourceChange change = SourceChange::None;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const SourceChange d = Difference(before[i], now[i]);
        if (d == SourceChange::Switched) return d;
        if (d == SourceChange::Moved) change = d;
    }
    return change;
}

SourceChange CompareSources(const std::vector<NavSource>& before, const std::vector<NavSource>& now,
                            const std::vector<uint32_t>& which) {
    if (before.size() != now.size()) return SourceChange::Switched;
    SourceChange change = SourceChange::None;
    for (const uint32_t i : which) {
        const SourceChange d = Difference(before[i], now[i]);
        if (d == SourceChange::Switched) return d;
        if (d == SourceChange::Moved) change = d;
    }
    return change;
}

NavGeometry GeometryOf(const std::vector<NavSource>& sources, const NavBuildSettings& settings,
                       std::vector<NavBounds>* bounds, std::vector<std::string>* refused) {
    NavGeometry g;
    if (bounds) bounds->assign(sources.size(), NavBounds{});
    // Walkable surfaces first: the build rasterises them before the obstacles either way, but a
    // stable order keeps the content hash of a scene the same from run to run.
    for (NavRole pass : {NavRole::Walkable, NavRole::Obstacle}) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const NavSource& s = sources[i];
            if (s.role != pass) continue;
            const auto& c = *static_cast<const Collider*>(s.collider);
            NavGeometry piece;
            AddShape(piece, c.gameObject().transform(), s.shape, pass == NavRole::Walkable);
            NavBounds box;
            for (const Vec3& v : piece.vertices) box.Add(v);
            if (const std::string why = NavShapeProblem(piece, box, settings); !why.empty()) {
                if (refused) refused->push_back(c.gameObject().Path() + ": " + why);
                continue;
            }
            if (bounds) (*bounds)[i] = box;
            Append(g, piece);
        }
    }
    return g;
}

}  // namespace dh
