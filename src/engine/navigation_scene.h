#pragma once
// Which colliders of a scene make its navigation mesh, and their triangles (docs/navigation.md).

#include <cmath>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "platform/navigation.h"
#include "platform/physics.h"

namespace dh {

// An axis-aligned box in world space; empty until a point is added.
struct NavBounds {
    Vec3 lo{INFINITY};
    Vec3 hi{-INFINITY};
    bool empty() const { return !(lo.x <= hi.x); }
    void Add(const Vec3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    void Add(const NavBounds& b) {
        if (!b.empty()) Add(b.lo), Add(b.hi);
    }
};

enum class NavRole : uint8_t {
    None,      // not part of the mesh: inactive, disabled, a trigger or kinematic (it moves)
    Obstacle,  // a static solid collider not marked walkable: it blocks
    Walkable   // a static solid collider marked walkable: it is stood on
};

struct NavSource {
    const Component* collider = nullptr;
    std::shared_ptr<Life> life;  // cleared when the collider is destroyed (set in the known list)
    NavRole role = NavRole::None;
    bool onAgent = false;  // on an agent's object or below one (read once, when collected)
    uint64_t version = 0;  // transform version of the collider's object
    ColliderShape shape;
    NavBounds bounds;  // of its triangles when the mesh was made from it (empty: it took no part)
};

// Every collider of the scene, active or not, in scene order (persistent objects first).
std::vector<NavSource> CollectSources(Engine& engine);
// The same colliders as they stand now (without their life blocks: the known list holds those);
// false when one of them has been destroyed.
bool RefreshSources(const std::vector<NavSource>& known, std::vector<NavSource>* now);
// The same for the entries `which` of `known` only (the rest of `now` is left as it was).
bool RefreshSources(const std::vector<NavSource>& known, const std::vector<uint32_t>& which,
                    std::vector<NavSource>* now);

// The entries of `known` that may take part before the scene next changes (Engine::worldChanges):
// those on an active object, enabled and not destroyed, and those that took part in `built` or
// `seen` (the same colliders in the same order). Every other collider can only come in after
// one of the counted changes (activating, enabling, creating, reparenting), so until then a
// refresh and a comparison over these entries alone give what they give over all of them.
std::vector<uint32_t> LiveSources(const std::vector<NavSource>& known, const std::vector<NavSource>& built,
                                  const std::vector<NavSource>& seen);

// After objects or components were made: takes the scene's colliders now (`all`, as
// CollectSources reads them) as the known list, keeping what `built` recorded of the ones that
// take part. False, and `built` unchanged, when the colliders that take part are not the same ones
// in the same roles (a new static collider is there): the mesh must be built again.
bool AdoptSources(std::vector<NavSource>& built, std::vector<NavSource> all);

enum class SourceChange { None, Moved, Switched };
// Switched: a collider came or went, or changed its role; Moved: only placements changed.
SourceChange CompareSources(const std::vector<NavSource>& before, const std::vector<NavSource>& now);
// The same over the entries `which` of lists known to hold the same colliders in the same order.
SourceChange CompareSources(const std::vector<NavSource>& before, const std::vector<NavSource>& now,
                            const std::vector<uint32_t>& which);

// The triangles of the sources that take part, obstacles and walkable surfaces, for a mesh built
// with `settings`. A source whose triangles the grid cannot hold (not finite, wider or taller
// than the grid) is left out, with a line naming it and why in `refused`. `bounds`, when given,
// gets the box of each source's triangles (empty for those left out or taking no part).
NavGeometry GeometryOf(const std::vector<NavSource>& sources, const NavBuildSettings& settings = {},
                       std::vector<NavBounds>* bounds = nullptr, std::vector<std::string>* refused = nullptr);

}  // namespace dh
