// The physics on Bullet's collision world: colliders as collision objects, nearest-hit ray casts,
// capsule queries, and trigger contacts worked out in each fixed step. There are no dynamics:
// a body is static or moved by code.
//
// Ray casts. Bullet's default convex ray test against btBoxShape returns wrong hits (through boxes,
// or boxes far behind the right one), and its GJK variant rounds a box's edges by the collision
// margin and misses with a zero margin. So a box meets rays through its slabs, in closed form, on
// the broadphase's own walk, and a ray that starts inside a box passes out of it. The box's shape in
// the world is still a triangle mesh (one unit cube with outward faces, shared by every box and
// scaled per box), which Bullet's own queries meet exactly the same way: the benchmarks compare with
// them. Spheres and capsules stay convex and use the GJK convex cast (within a millimetre or so;
// the default sub-simplex cast is off by up to centimetres), skipped where the ray surely misses.
// Capsule sweeps meet boxes in closed form too (capsule_sweep.h), and round shapes through the
// convex cast. Overlap tests need volumes, not surfaces, so a box also keeps a btBoxShape for them;
// a box trigger against a sphere or capsule is worked out on that box as the contact test sees it.
//
// Determinism: bodies enter the world in scene order, the world is rebuilt in that order on every
// scene change, and trigger contacts are gathered, sorted by body id, and sorted by scene order
// before any notice goes out; nothing depends on hash or pointer order.

#include "engine/physics_bullet.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <unordered_map>

#include "engine/bullet_convert.h"
#include "engine/capsule_sweep.h"

namespace dh {
namespace {

constexpr unsigned kRayFlags =
    btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
constexpr float kMinExtent = 1e-4f;  // Bullet needs shapes with some volume, metres
// A body's broadphase filter: its group is its layer's bit, its mask says solid or trigger. A ray
// then filters by layer and by the trigger switch with Bullet's own group and mask test.
constexpr int kSolidBit = 1;
constexpr int kTriggerBit = 2;

// Where an object stands in scene order: persistent roots first, then the scene's, depth first.
struct SceneOrder {
    std::vector<int> path;  // root index, then child indices
    int component = 0;      // the collider's place among its object's components
    auto operator<=>(const SceneOrder&) const = default;
};

struct Body {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    uint64_t id = 0;        // never reused: a collider that leaves and comes back is a new body
    std::size_t index = 0;  // in BulletPhysics::bodies_
    ColliderShape shape;
    Vec3 half{0.0f};        // boxes: half the size, as their shapes are made
    float roundRadius = 0;  // spheres and capsules: the radius, and half the straight part along
    float roundHalf = 0;    // the axis `roundAxis` of the body's frame (0 for a sphere)
    int roundAxis = 1;
    // Where the collider stands in scene order, kept while the engine counts no change to the tree.
    SceneOrder order;
    uint64_t orderChanges = UINT64_MAX;
    bool isTrigger = false;
    bool isKinematic = false;
    int filterGroup = 0;                         // LayerBit of the object's layer
    int filterMask = 0;                          // kSolidBit or kTriggerBit
    uint64_t version = 0;                        // of the object's transform when last placed
    std::unique_ptr<btCollisionShape> rayShape;  // in the world: what rays and sweeps meet
    btCollisionObject rayObject;
    std::unique_ptr<btConvexShape> boxVolume;  // boxes: the volume overlap tests use
    btCollisionObject boxObject;
    btCollisionObject& volume() { return boxVolume ? boxObject : rayObject; }
};

Body& BodyOf(const btCollisionObject* o) {
    return *static_cast<Body*>(o->getUserPointer());
}
Body& BodyOf(const btBroadphaseProxy* p) {
    return BodyOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

bool Doomed(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// In the world: active in the hierarchy, enabled, and neither it nor its object on the way out.
bool Eligible(const Collider& c) {
    return c.isActiveAndEnabled() && !c.destroyed() && !Doomed(c.gameObject());
}

// The rotation that turns the y axis onto `axis` (unit length).
btQuaternion FromYTo(const btVector3& axis) {
    const btVector3 y(0, 1, 0);
    const btScalar d = y.dot(axis);
    if (d > 0.999999f) return btQuaternion::getIdentity();
    if (d < -0.999999f) return btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    return btQuaternion(y.cross(axis).normalized(), std::acos(std::clamp(d, btScalar(-1), btScalar(1))));
}

// A capsule from segment `a`-`b` and `radius`, placed in `xf`.
// The swollen segment of a capsule query, made where the query runs: the library's shapes
// allocate when made with new, and a query per frame should not.
class SegmentCapsule {
public:
    SegmentCapsule(const Vec3& a, const Vec3& b, float radius, btTransform& xf) {
        const float r = std::max(std::abs(radius), kMinExtent);
        const btVector3 axis = ToBt(b - a);
        const btScalar length = axis.length();
        xf.setOrigin(ToBt((a + b) * 0.5f));
        xf.setRotation(length > kMinExtent ? FromYTo(axis / length) : btQuaternion::getIdentity());
        if (length <= kMinExtent)
            sphere_.emplace(r);
        else
            capsule_.emplace(r, length);
    }
    SegmentCapsule(const SegmentCapsule&) = delete;
    SegmentCapsule& operator=(const SegmentCapsule&) = delete;

    btConvexShape* get() { return sphere_ ? static_cast<btConvexShape*>(&*sphere_) : &*capsule_; }
    btConvexShape* operator->() { return get(); }

private:
    std::optional<btSphereShape> sphere_;
    std::optional<btCapsuleShape> capsule_;
};

struct Candidates : btBroadphaseAabbCallback {
    std::vector<Body*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(&BodyOf(proxy));
        return true;
    }
};

struct Touch : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() <= 0) touching = true;
        return 0;
    }
};

struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
    RayFilter(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers)
        : ClosestRayResultCallback(from, to) {
        m_flags = kRayFlags;
        m_collisionFilterMask = static_cast<int>(layerMask);
        m_collisionFilterGroup = hitTriggers ? kSolidBit | kTriggerBit : kSolidBit;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // The convex cast reports a ray that starts inside a sphere or capsule as a hit at the
        // origin; that collider holds the origin and is passed, as boxes are.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// The entry of the ray from `from` to `to` into the box centred on the origin with half extents
// `half`, in the box's frame, as a fraction of the way; the face's axis (sign + axis + 1) in `face`.
// A ray that starts inside or on the box passes out of it, as through the mesh's back faces. Worked
// in doubles; a ray that passes an edge within 7e-5 of the box's size counts as a hit,
// as it does on the mesh's triangles (which take in their edges with about that tolerance).
std::optional<float> RayIntoBox(const Vec3& half, const btVector3& from, const btVector3& to, int& face) {
    const glm::dvec3 h(half), o(from.x(), from.y(), from.z());
    const glm::dvec3 v = glm::dvec3(to.x(), to.y(), to.z()) - o;
    double enter = -1.0;
    face = 0;
    for (int i = 0; i < 3; ++i) {
        if (v[i] == 0.0) {
            if (std::abs(o[i]) > h[i]) return std::nullopt;
            continue;
        }
        double a = (-h[i] - o[i]) / v[i], b = (h[i] - o[i]) / v[i];  // the planes' crossings
        int side = -(i + 1);
        if (a > b) {
            std::swap(a, b);
            side = i + 1;
        }
        if (a > enter) {
            enter = a;
            face = side;
        }
    }
    if (!(enter > 0.0) || enter > 1.0) return std::nullopt;
    // On the entered face's plane: within the face, give or take the edge tolerance.
    const double edge = 7e-5 * std::max({h.x, h.y, h.z});
    const glm::dvec3 at = o + v * enter;
    for (int i = 0; i < 3; ++i)
        if (i != std::abs(face) - 1 && std::abs(at[i]) > h[i] + edge) return std::nullopt;
    return static_cast<float>(enter);
}

// The broadphase's walk along a ray, as Bullet's world runs it, but with boxes met in closed form:
// the ray enters a box through the face that the slabs say (exact, as the mesh's triangles are).
// Spheres and capsules go through Bullet's ray test.
class RayWalk : public btBroadphaseRayCallback {
public:
    RayWalk(const btVector3& from, const btVector3& to, RayFilter& cb) : from_(from), to_(to), cb_(cb) {
        fromXf_.setIdentity();
        fromXf_.setOrigin(from);
        toXf_.setIdentity();
        toXf_.setOrigin(to);
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (cb_.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb_.needsCollision(object->getBroadphaseHandle())) return true;
        const Body& b = BodyOf(object);
        if (!b.boxVolume) {
            if (!ClearOf(b, *object))
                btCollisionWorld::rayTestSingle(fromXf_, toXf_, object, object->getCollisionShape(),
                                                object->getWorldTransform(), cb_);
            return true;
        }
        const btTransform& xf = object->getWorldTransform();
        int face = 0;
        const auto f = RayIntoBox(b.half, xf.invXform(from_), xf.invXform(to_), face);
        if (!f || *f >= cb_.m_closestHitFraction) return true;
        btVector3 n(0, 0, 0);
        n[std::abs(face) - 1] = face < 0 ? -1 : 1;
        cb_.m_closestHitFraction = *f;
        cb_.m_collisionObject = object;
        cb_.m_hitNormalWorld = xf.getBasis() * n;
        cb_.m_hitPointWorld.setInterpolate3(from_, to_, *f);
        return true;
    }

private:
    // Whether the ray surely does not hit a sphere or capsule: it passes a centimetre wide of it,
    // or starts a millimetre inside it (a ray that starts inside passes). Bullet's test answers
    // the rest, as it always has.
    bool ClearOf(const Body& b, const btCollisionObject& object) const {
        constexpr float kWide = 0.01f, kInside = 0.001f;  // metres
        const btTransform& xf = object.getWorldTransform();
        const btVector3 axis = xf.getBasis().getColumn(b.roundAxis) * b.roundHalf;
        const Vec3 a = FromBt(xf.getOrigin() - axis), c = FromBt(xf.getOrigin() + axis);
        if (SegmentsDistance(FromBt(from_), FromBt(from_), a, c) < b.roundRadius - kInside) return true;
        return SegmentsDistance(FromBt(from_), FromBt(to_), a, c) > b.roundRadius + kWide;
    }

    btVector3 from_, to_;
    btTransform fromXf_, toXf_;
    RayFilter& cb_;
};

struct SweepFilter : btCollisionWorld::ClosestConvexResultCallback {
    SweepFilter(const btVector3& from, const btVector3& to, uint32_t mask, const GameObject* ignore)
        : ClosestConvexResultCallback(from, to), mask(mask), ignore(ignore) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body& b = BodyOf(proxy);
        return !b.isTrigger && b.object != ignore && (static_cast<uint32_t>(b.filterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet reports a surface that the capsule already touches as a hit at the start, even
        // when the move slides along it; only a surface that faces the move blocks it.
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const btVector3 move = (m_convexToWorld - m_convexFromWorld).normalized();
        if (n.dot(move) > -kAlongSurface) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    uint32_t mask;
    const GameObject* ignore;
};

btDefaultCollisionConstructionInfo SmallPools() {
    // Only contact queries allocate from these; the defaults reserve megabytes per engine.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
}

SceneOrder SceneOrderOf(const Collider& c, const std::vector<GameObject*>& roots) {
    SceneOrder key;
    const GameObject* at = &c.gameObject();
    const auto& comps = at->components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) key.component = static_cast<int>(i);
    while (const GameObject* parent = at->parent()) {
        const auto& kids = parent->children();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == at) key.path.push_back(static_cast<int>(i));
        at = parent;
    }
    const auto root = std::find(roots.begin(), roots.end(), at);
    key.path.push_back(static_cast<int>(root - roots.begin()));
    std::reverse(key.path.begin(), key.path.end());
    return key;
}

void CollectEligible(const GameObject& o, std::vector<Collider*>& out) {
    for (const auto& c : o.components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && Eligible(*col)) out.push_back(col);
    for (const auto& child : o.children()) CollectEligible(*child, out);
}

class BulletPhysics final : public PhysicsSystem {
public:
    explicit BulletPhysics(Engine& engine)
        : engine_(engine),
          config_(SmallPools()),
          dispatcher_(&config_),
          world_(&dispatcher_, &broadphase_, &config_) {
        world_.getDispatchInfo().m_deterministicOverlappingPairs = true;
        BuildUnitCube();
    }

    ~BulletPhysics() override {
        for (auto& b : bodies_) world_.removeCollisionObject(&b->rayObject);
    }

    using PhysicsSystem::MovePosition;
    using PhysicsSystem::MoveRotation;

    // ---- the fixed step ----

    void Step(double /*seconds*/) override {
        // The step's lists are members kept between steps, so a steady scene steps without
        // allocating.
        ApplyMoves();
        SyncTransforms();
        FindContacts(now_);
        Compare(contacts_, now_, notices_);
        contacts_.swap(now_);
        SortBySceneOrder(notices_);
        Deliver(notices_);
    }

    void OnSceneChanged() override {
        std::vector<Collider*> order;
        for (GameObject* root : engine_.Roots()) CollectEligible(*root, order);
        std::vector<Collider*> gone;
        for (auto& b : bodies_)
            if (!Eligible(*b->collider)) gone.push_back(b->collider);
        for (Collider* c : gone) RemoveCollider(*c);
        // Every body leaves the world and comes back in scene order, new colliders with them.
        for (auto& b : bodies_) world_.removeCollisionObject(&b->rayObject);
        std::vector<std::unique_ptr<Body>> kept = std::move(bodies_);
        bodies_.clear();
        for (Collider* c : order) {
            auto it = byCollider_.find(c);
            if (it == byCollider_.end()) {
                AddCollider(*c);
                continue;
            }
            Rejoin(std::move(kept[it->second->index]));
        }
        for (auto& b : kept)
            if (b) Rejoin(std::move(b));
        broadphase_.optimize();
        // The broadphase's ray walk keeps a stack that it makes at its first ray; made here, at the
        // load, a level whose first ray comes in the middle of play (after an opening cut scene)
        // allocates nothing then.
        if (broadphase_.m_rayTestStacks.size() < 1) broadphase_.m_rayTestStacks.resize(1);
        broadphase_.m_rayTestStacks[0].reserve(btDbvt::DOUBLE_STACKSIZE);
        fresh_.clear();
    }

    // ---- membership ----

    void AddCollider(Collider& c) override {
        if (byCollider_.count(&c)) return;
        auto body = std::make_unique<Body>();
        Body& b = *body;
        b.collider = &c;
        b.object = &c.gameObject();
        b.id = ++lastId_;
        b.index = bodies_.size();
        b.rayObject.setUserPointer(&b);
        b.boxObject.setUserPointer(&b);
        Refresh(b, true);
        world_.addCollisionObject(&b.rayObject, b.filterGroup, b.filterMask);
        byCollider_[&c] = &b;
        byId_[b.id] = &b;
        fresh_.push_back(b.id);
        bodies_.push_back(std::move(body));
    }

    void RemoveCollider(Collider& c) override {
        auto it = byCollider_.find(&c);
        if (it == byCollider_.end()) return;
        Body& b = *it->second;
        const uint64_t id = b.id;
        world_.removeCollisionObject(&b.rayObject);
        std::erase_if(contacts_, [id](const Contact& k) { return k.trigger == id || k.other == id; });
        byId_.erase(id);
        byCollider_.erase(it);
        const std::size_t at = b.index;
        if (at + 1 != bodies_.size()) {
            bodies_[at] = std::move(bodies_.back());
            bodies_[at]->index = at;
        }
        bodies_.pop_back();
    }

    // ---- queries ----

    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                      uint32_t layerMask) override {
        SyncFresh();
        const float length = glm::length(direction);
        if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return std::nullopt;
        const Vec3 dir = direction / length;
        const float reach = std::min(maxDistance, ReachFrom(origin));
        const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
        RayFilter cb(from, to, layerMask, queriesHitTriggers);
        RayWalk walk(from, to, cb);
        broadphase_.rayTest(from, to, walk);
        if (!cb.hasHit()) return std::nullopt;
        const float distance = cb.m_closestHitFraction * reach;
        return HitOn(BodyOf(cb.m_collisionObject), origin + dir * distance, FromBt(cb.m_hitNormalWorld),
                     distance);
    }

    bool OverlapCapsule(Vec3 a, Vec3 b, float radius, uint32_t layerMask, const GameObject* ignore) override {
        SyncFresh();
        btTransform xf;
        SegmentCapsule shape(a, b, radius, xf);
        btCollisionObject probe;
        probe.setCollisionShape(shape.get());
        probe.setWorldTransform(xf);
        btVector3 lo, hi;
        shape->getAabb(xf, lo, hi);
        Candidates& near = overlapNear_;
        near.found.clear();
        AabbTest(lo, hi, near);
        for (Body* o : near.found) {
            if (o->isTrigger || o->object == ignore || !(static_cast<uint32_t>(o->filterGroup) & layerMask))
                continue;
            if (Touching(probe, o->volume())) return true;
        }
        return false;
    }

    // Boxes meet the capsule in closed form (capsule_sweep.h), spheres and capsules through
    // Bullet's convex cast; the candidates come from one broadphase query of the swept volume.
    std::optional<RaycastHit> SweepCapsule(Vec3 a, Vec3 b, float radius, Vec3 direction, float maxDistance,
                                           uint32_t layerMask, const GameObject* ignore) override {
        SyncFresh();
        const float length = glm::length(direction);
        if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return std::nullopt;
        const Vec3 dir = direction / length;
        const float r = std::max(std::abs(radius), kMinExtent);
        const float reach = std::min(maxDistance, ReachFrom((a + b) * 0.5f));
        const Vec3 lo = glm::min(a, b) - r, hi = glm::max(a, b) + r, move = dir * reach;
        Candidates& near = sweepNear_;
        near.found.clear();
        AabbTest(ToBt(glm::min(lo, lo + move)), ToBt(glm::max(hi, hi + move)), near);

        Body* nearest = nullptr;
        CapsuleBoxHit best;
        best.distance = reach;
        std::optional<RoundCast> round;
        for (Body* o : near.found) {
            if (o->isTrigger || o->object == ignore || !(static_cast<uint32_t>(o->filterGroup) & layerMask))
                continue;
            if (o->boxVolume) {
                if (auto hit = SweepBox(*o, a, b, r, dir, best.distance); hit && (!nearest || hit->distance < best.distance)) {
                    best = *hit;
                    nearest = o;
                }
                continue;
            }
            if (!round) round.emplace(a, b, radius, dir, reach, layerMask, ignore);
            round->Against(*o);
        }
        if (round && round->cb.hasHit()) {
            const float distance = round->cb.m_closestHitFraction * reach;
            if (!nearest || distance < best.distance)
                return HitOn(BodyOf(round->cb.m_hitCollisionObject), FromBt(round->cb.m_hitPointWorld),
                             FromBt(round->cb.m_hitNormalWorld), distance);
        }
        if (!nearest) return std::nullopt;
        return HitOn(*nearest, best.point, best.normal, best.distance);
    }

    // The same sweep through Bullet's own convex cast against every collider, boxes as the
    // triangle meshes that rays meet: the baseline of the sweep benchmark and its tests.
    std::optional<RaycastHit> RawSweep(Vec3 a, Vec3 b, float radius, Vec3 direction, float maxDistance,
                                       uint32_t layerMask, const GameObject* ignore) {
        SyncFresh();
        const float length = glm::length(direction);
        if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return std::nullopt;
        const Vec3 dir = direction / length;
        btTransform from;
        SegmentCapsule shape(a, b, radius, from);
        const float reach = std::min(maxDistance, ReachFrom(FromBt(from.getOrigin())));
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(dir * reach));
        SweepFilter cb(from.getOrigin(), to.getOrigin(), layerMask, ignore);
        world_.convexSweepTest(shape.get(), from, to, cb);
        if (!cb.hasHit()) return std::nullopt;
        return HitOn(BodyOf(cb.m_hitCollisionObject), FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld),
                     cb.m_closestHitFraction * reach);
    }

    void SyncTransforms() override {
        for (auto& b : bodies_) Refresh(*b, false);
        fresh_.clear();
    }

    void MovePosition(Transform& body, Vec3 position) override {
        moves_.push_back({body.gameObject().life(), &body, false, position, {}});
    }

    void MoveRotation(Transform& body, Quat rotation) override {
        moves_.push_back({body.gameObject().life(), &body, true, {}, rotation});
    }

    btCollisionWorld& world() { return world_; }

private:
    struct Contact {
        uint64_t trigger = 0, other = 0;  // body ids
        auto operator<=>(const Contact&) const = default;
    };
    enum class NoticeKind { Enter, Stay, Exit };
    struct Notice {
        Contact contact;
        NoticeKind kind;
        const SceneOrder* triggerOrder;  // the bodies' own, while the notices are sorted
        const SceneOrder* otherOrder;
    };
    struct Move {
        std::shared_ptr<Life> life;  // of the object that owns the transform
        Transform* transform;
        bool rotate;
        Vec3 position;
        Quat rotation;
    };

    // A capsule sweep against one sphere or capsule collider, through Bullet's convex cast; the
    // nearest hit over several colliders stays in `cb`.
    struct RoundCast {
        RoundCast(const Vec3& a, const Vec3& b, float radius, const Vec3& dir, float reach, uint32_t layerMask,
                  const GameObject* ignore)
            : shape(a, b, radius, from), to(from), cb(from.getOrigin(), from.getOrigin() + ToBt(dir * reach), layerMask, ignore) {
            to.setOrigin(cb.m_convexToWorld);
        }
        // With no penetration allowed, as the world's own sweep casts.
        void Against(Body& o) {
            btCollisionWorld::objectQuerySingle(shape.get(), from, to, &o.rayObject, o.rayShape.get(),
                                                o.rayObject.getWorldTransform(), cb, 0.0f);
        }
        btTransform from;
        SegmentCapsule shape;
        btTransform to;
        SweepFilter cb;
    };

    // The capsule against a box collider, in the box's frame and back.
    static std::optional<CapsuleBoxHit> SweepBox(const Body& box, const Vec3& a, const Vec3& b, float radius,
                                                 const Vec3& dir, float maxDistance) {
        const btTransform& xf = box.rayObject.getWorldTransform();
        const btMatrix3x3 toLocal = xf.getBasis().transpose();
        const auto local = [&](const Vec3& p) { return FromBt(toLocal * (ToBt(p) - xf.getOrigin())); };
        auto hit = SweepCapsuleBox(box.half, local(a), local(b), radius, FromBt(toLocal * ToBt(dir)), maxDistance);
        if (!hit) return std::nullopt;
        hit->normal = FromBt(xf.getBasis() * ToBt(hit->normal));
        hit->point = FromBt(xf * ToBt(hit->point));
        return hit;
    }

    void BuildUnitCube() {
        btVector3 v[8];
        for (int i = 0; i < 8; ++i) v[i] = btVector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        // Counter-clockwise seen from outside, so that back faces are the inner ones.
        constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : kFaces) {
            unitCubeMesh_.addTriangle(v[f[0]], v[f[1]], v[f[2]]);
            unitCubeMesh_.addTriangle(v[f[0]], v[f[2]], v[f[3]]);
        }
        unitCube_ = std::make_unique<btBvhTriangleMeshShape>(&unitCubeMesh_, true);
    }

    // Reads the collider's fields, layer and placement; rebuilds the shape only when it changed.
    void Refresh(Body& b, bool force) {
        const ColliderShape s = b.collider->shape();
        const bool reshaped = force || !(s == b.shape);
        if (reshaped) {
            b.shape = s;
            BuildShape(b);
        }
        b.isTrigger = b.collider->isTrigger;
        b.isKinematic = b.collider->isKinematic;
        b.filterGroup = static_cast<int>(LayerBit(b.object->layer()));
        b.filterMask = b.isTrigger ? kTriggerBit : kSolidBit;
        if (btBroadphaseProxy* proxy = b.rayObject.getBroadphaseHandle()) {
            proxy->m_collisionFilterGroup = b.filterGroup;
            proxy->m_collisionFilterMask = b.filterMask;
        }
        const uint64_t version = b.object->transform().version();
        if (reshaped || version != b.version) {
            b.version = version;
            Place(b);
        }
    }

    void BuildShape(Body& b) {
        const ColliderShape& s = b.shape;
        b.boxVolume.reset();
        switch (s.kind) {
            case ColliderShape::Kind::Box: {
                b.half = glm::max(glm::abs(s.size) * 0.5f, Vec3(kMinExtent));
                const btVector3 half = ToBt(b.half);
                b.rayShape = std::make_unique<btScaledBvhTriangleMeshShape>(unitCube_.get(), half);
                b.boxVolume = std::make_unique<btBoxShape>(half);
                b.boxObject.setCollisionShape(b.boxVolume.get());
                break;
            }
            case ColliderShape::Kind::Sphere:
                b.roundRadius = std::max(std::abs(s.radius), kMinExtent);
                b.roundHalf = 0.0f;
                b.rayShape = std::make_unique<btSphereShape>(b.roundRadius);
                break;
            case ColliderShape::Kind::Capsule: {
                const float r = std::max(std::abs(s.radius), kMinExtent);
                const float between = std::abs(s.height) - 2.0f * r;  // the straight part
                b.roundRadius = r;
                b.roundHalf = between <= kMinExtent ? 0.0f : between * 0.5f;
                b.roundAxis = s.direction == 0 || s.direction == 2 ? s.direction : 1;
                if (between <= kMinExtent)
                    b.rayShape = std::make_unique<btSphereShape>(r);
                else if (s.direction == 0)
                    b.rayShape = std::make_unique<btCapsuleShapeX>(r, between);
                else if (s.direction == 2)
                    b.rayShape = std::make_unique<btCapsuleShapeZ>(r, between);
                else
                    b.rayShape = std::make_unique<btCapsuleShape>(r, between);
                break;
            }
        }
        b.rayObject.setCollisionShape(b.rayShape.get());
    }

    void Place(Body& b) {
        const Transform& t = b.object->transform();
        const Quat q = t.rotation();
        const btTransform xf(ToBt(q), ToBt(t.position() + q * b.shape.center));
        b.rayObject.setWorldTransform(xf);
        b.boxObject.setWorldTransform(xf);
        if (b.rayObject.getBroadphaseHandle()) world_.updateSingleAabb(&b.rayObject);
    }

    void Rejoin(std::unique_ptr<Body> body) {
        body->index = bodies_.size();
        Refresh(*body, false);
        world_.addCollisionObject(&body->rayObject, body->filterGroup, body->filterMask);
        bodies_.push_back(std::move(body));
    }

    // Colliders that joined since the last step, read again before a query (their fields may
    // have been set after the component was added).
    void SyncFresh() {
        if (fresh_.empty()) return;
        for (uint64_t id : fresh_)
            if (auto it = byId_.find(id); it != byId_.end()) Refresh(*it->second, false);
        fresh_.clear();
    }

    void ApplyMoves() {
        std::vector<Move>& moves = applying_;
        moves.swap(moves_);
        moves_.clear();
        for (const Move& m : moves) {
            if (!m.life->target) continue;
            if (m.rotate)
                m.transform->SetRotation(m.rotation);
            else
                m.transform->SetPosition(m.position);
        }
        moves.clear();
    }

    // How far a ray from `origin` can meet anything: past the farthest corner of the world's
    // bounds. Keeps unlimited rays finite and their hit fractions precise.
    float ReachFrom(const Vec3& origin) const {
        btVector3 lo, hi;
        broadphase_.getBroadphaseAabb(lo, hi);
        const Vec3 far = glm::max(glm::abs(FromBt(lo) - origin), glm::abs(FromBt(hi) - origin));
        return glm::length(far) + 1.0f;
    }

    // The bodies whose boxes overlap [lo, hi], as btDbvtBroadphase::aabbTest finds them, through a
    // stack kept between calls (aabbTest allocates a new one each time).
    void AabbTest(const btVector3& lo, const btVector3& hi, Candidates& out) {
        struct Leaves : btDbvt::ICollide {
            explicit Leaves(Candidates& found) : found_(found) {}
            void Process(const btDbvtNode* leaf) override {
                found_.process(static_cast<const btDbvtProxy*>(leaf->data));
            }
            Candidates& found_;
        } leaves(out);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
        for (const btDbvt& set : broadphase_.m_sets) set.collideTVNoStackAlloc(set.m_root, bounds, aabbStack_, leaves);
    }

    bool Touching(btCollisionObject& a, btCollisionObject& b) {
        Touch cb;
        world_.contactPairTest(&a, &b, cb);
        return cb.touching;
    }

    // Whether two bodies' volumes touch or overlap. A box against a sphere or capsule is worked out
    // in closed form on the shapes as Bullet's contact test sees them (a box's corners and edges
    // rounded by its collision margin); other pairs go through that test.
    bool Touching(Body& a, Body& b) {
        if (a.boxVolume && !b.boxVolume) return BoxTouchesRound(a, b);
        if (b.boxVolume && !a.boxVolume) return BoxTouchesRound(b, a);
        return Touching(a.volume(), b.volume());
    }

    static bool BoxTouchesRound(const Body& box, const Body& round) {
        const btTransform& bx = box.rayObject.getWorldTransform();
        const btTransform& rx = round.rayObject.getWorldTransform();
        btVector3 half(0, 0, 0);
        half[round.roundAxis] = round.roundHalf;
        const float radius = round.roundRadius;
        const btScalar margin = box.boxVolume->getMargin();
        const btTransform toBox = bx.inverseTimes(rx);
        const float gap = SegmentBoxDistance(box.half - Vec3(margin), FromBt(toBox * -half), FromBt(toBox * half));
        return gap <= radius + margin;
    }

    RaycastHit HitOn(Body& b, const Vec3& point, const Vec3& normal, float distance) const {
        RaycastHit hit;
        hit.collider = b.collider;
        hit.object = b.object;
        hit.tag = b.object->tag();
        hit.bodyTransform = &b.object->transform();
        hit.point = point;
        const float n = glm::length(normal);
        hit.normal = n > 0.0f ? normal / n : normal;
        hit.distance = distance;
        return hit;
    }

    // Every trigger with every collider it overlaps, where at least one of the two is kinematic
    // and they sit on different objects. A trigger touching a trigger gives a contact for each.
    // The few kinematic bodies look for the triggers around them, and a kinematic trigger for
    // everything around it, rather than every trigger for what is near it.
    void FindContacts(std::vector<Contact>& out) {
        out.clear();
        Candidates& near = near_;
        for (auto& body : bodies_) {
            Body& k = *body;
            if (!k.isKinematic) continue;
            const btBroadphaseProxy* proxy = k.rayObject.getBroadphaseHandle();
            near.found.clear();
            AabbTest(proxy->m_aabbMin, proxy->m_aabbMax, near);
            for (Body* o : near.found) {
                if (o == &k || o->object == k.object) continue;
                if (k.isTrigger && Touching(k, *o)) out.push_back({k.id, o->id});
                if (o->isTrigger && !o->isKinematic && Touching(*o, k)) out.push_back({o->id, k.id});
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    static void Compare(const std::vector<Contact>& before, const std::vector<Contact>& now, std::vector<Notice>& out) {
        out.clear();
        for (const Contact& c : now)
            out.push_back(
                {c,
                 std::binary_search(before.begin(), before.end(), c) ? NoticeKind::Stay : NoticeKind::Enter,
                 nullptr,
                 nullptr});
        for (const Contact& c : before)
            if (!std::binary_search(now.begin(), now.end(), c)) out.push_back({c, NoticeKind::Exit, nullptr, nullptr});
    }

    void SortBySceneOrder(std::vector<Notice>& notices) {
        if (notices.size() < 2) return;
        for (Notice& n : notices) {
            n.triggerOrder = &OrderOf(*byId_.at(n.contact.trigger));
            n.otherOrder = &OrderOf(*byId_.at(n.contact.other));
        }
        std::stable_sort(notices.begin(), notices.end(), [](const Notice& a, const Notice& b) {
            if (*a.triggerOrder != *b.triggerOrder) return *a.triggerOrder < *b.triggerOrder;
            return *a.otherOrder < *b.otherOrder;
        });
    }

    const SceneOrder& OrderOf(Body& b) {
        if (b.orderChanges != engine_.worldChanges()) {
            b.order = SceneOrderOf(*b.collider, engine_.Roots());
            b.orderChanges = engine_.worldChanges();
        }
        return b.order;
    }

    // The body behind `id` while it is still in the world and on no way out.
    Body* Live(uint64_t id) const {
        auto it = byId_.find(id);
        if (it == byId_.end() || !Eligible(*it->second->collider)) return nullptr;
        return it->second;
    }

    // Every component on the trigger's object hears each notice. An earlier handler may destroy
    // or switch off either side, so both are checked again before every single call.
    void Deliver(const std::vector<Notice>& notices) {
        for (const Notice& n : notices) {
            Body* t = Live(n.contact.trigger);
            Body* o = Live(n.contact.other);
            if (!t || !o) continue;
            Collider& other = *o->collider;
            auto& hearers = hearers_;
            hearers.clear();
            for (const auto& c : t->object->components()) hearers.emplace_back(c.get(), c->life());
            for (const auto& [c, life] : hearers) {
                if (!Live(n.contact.trigger) || !Live(n.contact.other)) break;
                if (!life->target || c->destroyed()) continue;
                switch (n.kind) {
                    case NoticeKind::Enter:
                        engine_.Guard(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
                        break;
                    case NoticeKind::Stay:
                        engine_.Guard(c, "OnTriggerStay", [&] { c->OnTriggerStay(other); });
                        break;
                    case NoticeKind::Exit:
                        engine_.Guard(c, "OnTriggerExit", [&] { c->OnTriggerExit(other); });
                        break;
                }
            }
        }
    }

    Engine& engine_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
    btTriangleMesh unitCubeMesh_;
    std::unique_ptr<btBvhTriangleMeshShape> unitCube_;

    std::vector<std::unique_ptr<Body>> bodies_;  // world order; a removal moves the last one in
    // Lookups only; nothing iterates these.
    std::unordered_map<const Collider*, Body*> byCollider_;
    std::unordered_map<uint64_t, Body*> byId_;
    std::vector<uint64_t> fresh_;
    uint64_t lastId_ = 0;
    std::vector<Contact> contacts_;  // of the last step, sorted
    std::vector<Move> moves_;
    // Scratch of the fixed step (Step is never re-entered).
    std::vector<Move> applying_;
    std::vector<Contact> now_;
    std::vector<Notice> notices_;
    Candidates near_;
    btNodeStack aabbStack_;
    Candidates overlapNear_;
    Candidates sweepNear_;  // OverlapCapsule's, which a trigger handler may call during a step
    std::vector<std::pair<Component*, std::shared_ptr<Life>>> hearers_;
};

}  // namespace

std::unique_ptr<PhysicsSystem> MakeBulletPhysics(Engine& engine) {
    return std::make_unique<BulletPhysics>(engine);
}

std::optional<RaycastHit> RawBulletSweep(PhysicsSystem& physics, Vec3 a, Vec3 b, float radius, Vec3 direction,
                                         float maxDistance, uint32_t layerMask, const GameObject* ignore) {
    return dynamic_cast<BulletPhysics&>(physics).RawSweep(a, b, radius, direction, maxDistance, layerMask, ignore);
}

std::optional<float> RawBulletRayFraction(PhysicsSystem& physics, Vec3 from, Vec3 to) {
    auto& bullet = dynamic_cast<BulletPhysics&>(physics);
    const btVector3 a = ToBt(from), b = ToBt(to);
    btCollisionWorld::ClosestRayResultCallback cb(a, b);
    cb.m_flags = kRayFlags;
    bullet.world().rayTest(a, b, cb);
    if (!cb.hasHit()) return std::nullopt;
    return cb.m_closestHitFraction;
}

}  // namespace dh
