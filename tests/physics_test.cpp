// The physics: ray casts against analytic answers, capsule queries, and trigger notices.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene_loader.h"
#include "fixture.h"
#include "platform/engine.h"

namespace dh {

// Logs every trigger notice it hears as "<label> <Enter|Stay|Exit> <other object>".
class TriggerLog : public Component {
public:
    std::string label = "log";
    std::function<void(Collider&)> onEnter;  // runs after the line is written
    // The line is logged before onEnter runs, so a handler that throws or destroys something still
    // leaves its own notice in the log.
    void OnTriggerEnter(Collider& other) override {
        Say("Enter", other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(Collider& other) override { Say("Stay", other); }
    void OnTriggerExit(Collider& other) override { Say("Exit", other); }
    // Single spaces around the kind of notice matter: Notices finds these lines by searching for "
    // Enter ", " Stay " and " Exit ".
    void Say(const char* what, Collider& other) {
        engine().log().Write(label + " " + what + " " + other.gameObject().name());
    }
};

DH_SELF_REGISTERED_COMPONENT(TriggerLog) {
    c.Field("label", &TriggerLog::label);
}

namespace {

using test::World;

constexpr float kExact = 1e-3f;   // boxes meet rays as triangles: exact up to float rounding
constexpr float kConvex = 2e-3f;  // spheres and capsules: Bullet's GJK convex cast

PhysicsSystem& Physics(World& w) {
    return *w->physics();
}

// Callers place the object first and add the collider afterwards. Rays cast without a step in
// between rely on this, because a later move by code is only read at the next step or on
// SyncTransforms.
GameObject& Placed(World& w, const std::string& name, Vec3 position, Vec3 eulerDegrees = Vec3(0.0f)) {
    GameObject& o = w.Object(name);
    o.transform().SetPosition(position);
    o.transform().SetRotation(QuatFromEulerDegrees(eulerDegrees));
    return o;
}

// The size holds full edge lengths, so a box of size 2 reaches 1 m to each side of its centre; the
// slab test is given half of it.
BoxCollider& AddBox(GameObject& o, Vec3 size, bool trigger = false, bool kinematic = false) {
    auto& b = o.AddComponent<BoxCollider>();
    b.size = size;
    b.isTrigger = trigger;
    b.isKinematic = kinematic;
    return b;
}

SphereCollider& AddSphere(GameObject& o, float radius, bool trigger = false, bool kinematic = false) {
    auto& s = o.AddComponent<SphereCollider>();
    s.radius = radius;
    s.isTrigger = trigger;
    s.isKinematic = kinematic;
    return s;
}

// Several logs may sit on one object. They hear a notice in the order in which they were added,
// which the expected lists below depend on.
TriggerLog& Listen(GameObject& o, const std::string& label) {
    auto& l = o.AddComponent<TriggerLog>();
    l.label = label;
    return l;
}

// Keeps the order of the log and drops everything else in it. An error line naming
// "TriggerLog.OnTriggerEnter" is not picked up, as no space stands before its "Enter".
std::vector<std::string> Notices(World& w) {
    std::vector<std::string> out;
    for (const auto& line : w.log())
        if (line.find(" Enter ") != std::string::npos || line.find(" Stay ") != std::string::npos ||
            line.find(" Exit ") != std::string::npos)
            out.push_back(line);
    return out;
}

// ---- the analytic answer for boxes: the slab test ----

struct SlabHit {
    // Infinity stands for a miss, so the search for the nearest box can compare distances without
    // a separate flag.
    float t = std::numeric_limits<float>::infinity();
    Vec3 normal{0.0f};
    bool ambiguous = false;  // grazes an edge or corner: float rounding may go either way
};

// Where a ray enters the oriented box, ignoring a box that holds the origin.
SlabHit Slab(const Vec3& center, const Quat& rotation, const Vec3& half, const Vec3& origin,
             const Vec3& dir) {
    // In the box's own frame the box is axis-aligned around zero. A rotation keeps lengths, so
    // with a unit direction t is still the distance in world metres.
    const Quat inv = glm::inverse(rotation);
    const Vec3 o = inv * (origin - center), d = inv * dir;
    // The ray is inside the box where its intervals for all three axes overlap: from the latest
    // entry, tNear, to the earliest exit, tFar.
    float tNear = -std::numeric_limits<float>::infinity(), tFar = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a pair of faces either misses the box or is between them for its whole
        // length. Skipping the axis also avoids dividing by a value near zero.
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(o[i]) > half[i]) return {};
            continue;
        }
        float t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
        // Example: from o = -5 with d = 1 and half = 1, t1 is 4 and t2 is 6, so the ray enters
        // through the negative face and the normal is -1. With d negative the order flips and the
        // positive face comes first. This must be read before the swap below.
        const float s = t1 < t2 ? -1.0f : 1.0f;  // the face entered first
        if (t1 > t2) std::swap(t1, t2);
        // Only the axis with the latest entry gives the face that is really hit; the earlier ones
        // are crossed while the ray is still outside another pair of faces.
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t2);
    }
    // No hit if the intervals do not overlap, if the box lies wholly behind the origin, or if no
    // axis set an entry because the direction is practically zero.
    if (tNear > tFar || tFar < 0.0f || axis < 0) return {};
    SlabHit h;
    // Less than a millimetre between entry and exit means that the ray only clips an edge or
    // corner.
    h.ambiguous = tFar - tNear < 1e-3f;
    // A grazing ray that starts inside returns with t still infinite but the flag set, so the
    // caller leaves the ray out instead of taking it for a certain miss.
    if (tNear < 0.0f) return h.ambiguous ? h : SlabHit{};  // the origin is inside
    h.t = tNear;
    Vec3 n(0.0f);
    n[axis] = sign;
    // The normal was found in the box's frame and has to be turned back to be compared with the
    // engine's world normal.
    h.normal = rotation * n;
    return h;
}

// Deterministic scatter for ray origins and directions.
struct Scatter {
    uint32_t s = 12345;
    float Next(float lo, float hi) {
        // Unsigned arithmetic wraps around on overflow by definition, so the sequence continues
        // without undefined behaviour.
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; over 2^24 they give a fraction from 0 up to just
        // under 1, which is stretched over lo to hi.
        return lo + (hi - lo) * static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

// ---- ray casts ----

TEST(Raycast, NearestBoxOfManyMatchesTheSlabTest) {
    // Rotated and overlapping boxes, rays from outside and from inside them: the case that Bullet's
    // default convex ray test gets wrong.
    World w;
    struct Spec {
        Vec3 position, size, euler;
    };
    const Spec specs[] = {
        {{0, 0, 0}, {2, 2, 2}, {0, 0, 0}},        {{3, 0.5f, 1}, {1, 3, 1}, {0, 45, 0}},
        {{-2, 1, 3}, {4, 0.5f, 1}, {30, 20, 10}}, {{0.5f, -1, 4}, {1.5f, 1.5f, 1.5f}, {0, 0, 60}},
        {{-3, 0, -2}, {0.3f, 4, 3}, {10, 80, 0}}, {{1, 2, -3}, {2, 1, 2}, {45, 45, 45}},
    };
    // Kept in the order of specs, so that bestBox below names the same box in both lists.
    std::vector<BoxCollider*> boxes;
    for (std::size_t i = 0; i < std::size(specs); ++i)
        boxes.push_back(
            &AddBox(Placed(w, "box" + std::to_string(i), specs[i].position, specs[i].euler), specs[i].size));

    Scatter rnd;
    int hits = 0, fromInside = 0, checked = 0;
    for (int i = 0; i < 600; ++i) {
        Vec3 origin(rnd.Next(-5, 5), rnd.Next(-3, 4), rnd.Next(-5, 6));
        // Every fourth ray starts close to a box centre, the scatter shrunk to at most 0.3 m per
        // axis. For i = 8 that is box 8 / 4 % 6 = 2. A thin box may still not contain the point,
        // so whether the origin is inside is worked out separately below.
        if (i % 4 == 0) origin = specs[i / 4 % std::size(specs)].position + origin * 0.05f;  // inside a box
        Vec3 dir = glm::normalize(Vec3(rnd.Next(-1, 1), rnd.Next(-1, 1), rnd.Next(-1, 1)));
        // Odd rays are aimed roughly at a box, as purely random directions would often miss. For i
        // = 3 the target is box 3 / 2 % 6 = 1. An odd i is not divisible by 4, so these rays keep
        // their scattered origin.
        if (i % 2 == 1) dir = glm::normalize(specs[i / 2 % std::size(specs)].position - origin + dir * 0.5f);
        SlabHit best;
        int bestBox = -1;
        bool ambiguous = false, inside = false;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            const Transform& t = boxes[b]->transform();
            const SlabHit h = Slab(t.position(), t.rotation(), boxes[b]->size * 0.5f, origin, dir);
            // One grazed box is enough to drop the ray, even if it is not the nearest, since the
            // engine may or may not report it.
            ambiguous |= h.ambiguous;
            const Vec3 local = glm::inverse(t.rotation()) * (origin - t.position());
            inside |= glm::all(glm::lessThan(glm::abs(local), boxes[b]->size * 0.5f));
            if (h.t < best.t) {
                // Two faces within a millimetre of each other could be reported in either order,
                // so the expected collider would be a matter of rounding. For the first box hit,
                // best.t is infinite and the difference is too.
                ambiguous |= best.t - h.t < 1e-3f;
                best = h;
                bestBox = static_cast<int>(b);
            } else {
                // If both are misses, infinity minus infinity is NaN and the comparison is false,
                // so two misses do not count as a tie.
                ambiguous |= h.t - best.t < 1e-3f;
            }
        }
        if (ambiguous) continue;
        ++checked;
        fromInside += inside;
        // The length of the direction does not matter.
        const auto hit = Physics(w).Raycast(origin, dir * 3.0f);
        // Names the ray in any failure below, since the same checks run for hundreds of them.
        SCOPED_TRACE("ray " + std::to_string(i));
        if (bestBox < 0) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ++hits;
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, boxes[static_cast<std::size_t>(bestBox)]);
        // The ray was cast with a direction of length 3, yet the expected distance is in metres
        // along the unit direction, not in multiples of the vector passed in.
        EXPECT_NEAR(hit->distance, best.t, kExact);
        EXPECT_NEAR(glm::distance(hit->point, origin + dir * best.t), 0.0f, kExact);
        EXPECT_NEAR(glm::distance(hit->normal, best.normal), 0.0f, kExact);
    }
    // These floors keep the test from passing on nothing: at most 49 of the 600 rays may be
    // dropped as ambiguous, and enough must hit a box or start inside one.
    EXPECT_GT(checked, 550);
    EXPECT_GT(hits, 300);
    EXPECT_GT(fromInside, 100);
}

TEST(Raycast, SpheresAndCapsulesMatchAnalyticAnswers) {
    World w;
    auto& ball = AddSphere(Placed(w, "ball", {0, 0, 10}), 1.0f);
    auto& standing = Placed(w, "standing", {5, 0, 0}).AddComponent<CapsuleCollider>();
    standing.radius = 0.5f;
    // The height includes both round caps: 3 less two radii of 0.5 leaves a straight part of 2 m.
    standing.height = 3.0f;  // straight part from y -1 to 1
    auto& lying = Placed(w, "lying", {0, 5, 0}).AddComponent<CapsuleCollider>();
    lying.radius = 0.25f;
    lying.height = 2.0f;
    lying.direction = 2;  // along z: straight part from z -0.75 to 0.75
    auto& turned = Placed(w, "turned", {-6, 0, 0}, {0, 0, 90}).AddComponent<CapsuleCollider>();
    turned.radius = 0.5f;
    turned.height = 4.0f;       // its y axis turned onto -x
    turned.center = {0, 1, 0};  // so it sits at x -7: straight part from -8.5 to -5.5, ends at -9 and -5
    // The backstop for rays that start inside a shape: its near face is at z 19.5, so a ray from z
    // 10 within the ball should pass out of it and report 9.5.
    auto& wall = AddBox(Placed(w, "wall", {0, 0, 20}), {10, 10, 1});

    struct Case {
        const char* what;
        Vec3 origin, dir;
        Collider* expected;
        float distance;
        Vec3 normal;
    };
    // Each component of a unit vector at 45 degrees.
    const float s = std::sqrt(0.5f);
    // Off-centre distances come from the right triangle inside the round part. The sphere is met
    // 0.6 off its axis, so the surface lies sqrt(1 - 0.36) = 0.8 before its centre: 10 - 0.8 =
    // 9.2. The capsule's cap of radius 0.5 is met 0.3 off the axis, 0.4 before the cap's centre at
    // y -1: 9 - 0.4 = 8.6, with the normal (0.3, -0.4) / 0.5 = (0.6, -0.8).
    const Case cases[] = {
        {"sphere head on", {0, 0, 0}, {0, 0, 1}, &ball, 9.0f, {0, 0, -1}},
        {"sphere off centre", {0, 0.6f, 0}, {0, 0, 1}, &ball, 10.0f - 0.8f, {0, 0.6f, -0.8f}},
        {"sphere from above at 45 degrees",
         {0, 5, 5},
         {0, -s, s},
         &ball,
         5.0f * std::sqrt(2.0f) - 1.0f,
         {0, s, -s}},
        {"origin inside the sphere hits what is behind", {0, 0, 10}, {0, 0, 1}, &wall, 9.5f, {0, 0, -1}},
        {"origin inside off centre", {0.3f, -0.4f, 9.5f}, {0, 0, 1}, &wall, 10.0f, {0, 0, -1}},
        {"origin inside a capsule", {4.8f, 1.2f, 0.1f}, {0, 0, 1}, &wall, 19.4f, {0, 0, -1}},
        {"capsule side", {0, 0.5f, 0}, {1, 0, 0}, &standing, 4.5f, {-1, 0, 0}},
        {"capsule top cap", {5, 10, 0}, {0, -1, 0}, &standing, 8.5f, {0, 1, 0}},
        {"capsule cap off the axis", {5.3f, -10, 0}, {0, 1, 0}, &standing, 9.0f - 0.4f, {0.6f, -0.8f, 0}},
        {"capsule along z from its end", {0, 5, -5}, {0, 0, 1}, &lying, 4.0f, {0, 0, -1}},
        {"capsule along z from the side", {0, 0, 0.5f}, {0, 1, 0}, &lying, 4.75f, {0, -1, 0}},
        {"turned capsule with an offset centre", {-6, 0, 3}, {0, 0, -1}, &turned, 2.5f, {0, 0, 1}},
        {"turned capsule from its end", {-20, 0, 0}, {1, 0, 0}, &turned, 11.0f, {-1, 0, 0}},
        {"past the turned capsule's end", {-3.9f, 0, 3}, {0, 0, -1}, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = Physics(w).Raycast(c.origin, c.dir);
        // A null collider in the table marks a ray that must meet nothing; its distance and normal
        // are not read.
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, c.expected);
        EXPECT_NEAR(hit->distance, c.distance, kConvex);
        EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 0.01f);
    }
}

TEST(Raycast, LayerMasksTheIgnoreLayerAndTheTriggerSwitch) {
    World w;
    // Four cubes stand in a row along the ray, each hiding the next, so the name returned tells
    // exactly which of them the query skipped.
    GameObject& onIgnore = Placed(w, "onIgnore", {0, 0, 2});
    onIgnore.SetLayer(kIgnoreRaycastLayer);
    AddBox(onIgnore, {1, 1, 1});
    GameObject& zone = Placed(w, "zone", {0, 0, 4});
    zone.SetTag("Zone");
    zone.SetLayer(5);
    AddBox(zone, {1, 1, 1}, /*trigger=*/true);
    GameObject& door = Placed(w, "door", {0, 0, 6}, {0, 90, 0});
    door.SetTag("Door");
    door.SetLayer(5);
    auto& doorBox = AddBox(door, {1, 1, 1});
    AddBox(Placed(w, "floor", {0, 0, 8}), {1, 1, 1});

    // Reads queriesHitTriggers as it stands at the time of the call, so the checks after the
    // switch below run without triggers.
    auto firstHit = [&](uint32_t mask) {
        const auto hit = Physics(w).Raycast({0, 0, 0}, {0, 0, 1}, kInfiniteDistance, mask);
        return hit ? hit->object->name() : std::string("nothing");
    };
    // The default mask leaves out the ignore layer, but the trigger behind it still stops the ray,
    // as triggers count until the switch is turned off.
    EXPECT_EQ(firstHit(kDefaultRaycastLayers), "zone");
    EXPECT_EQ(firstHit(kAllLayers), "onIgnore");
    // The zone and the door are both on layer 5, so the mask for layer 0 alone leaves only the
    // floor.
    EXPECT_EQ(firstHit(LayerBit(0)), "floor");
    EXPECT_EQ(firstHit(LayerBit(kIgnoreRaycastLayer)), "onIgnore");
    EXPECT_EQ(firstHit(0), "nothing");

    // With triggers out of the way the ray goes through the zone and meets the door at 6 - 0.5 =
    // 5.5. The door's quarter turn does not change that, its box being a cube.
    Physics(w).queriesHitTriggers = false;
    const auto hit = Physics(w).Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, &doorBox);
    EXPECT_EQ(hit->object, &door);
    EXPECT_EQ(hit->tag, "Door");
    EXPECT_EQ(hit->bodyTransform, &door.transform());
    EXPECT_NEAR(hit->distance, 5.5f, kExact);
    EXPECT_NEAR(glm::distance(hit->point, Vec3(0, 0, 5.5f)), 0.0f, kExact);

    // A layer change counts from the next step, like a move.
    door.SetLayer(kIgnoreRaycastLayer);
    // No step has run since the layer was changed, so the query still sees the door on layer 5.
    EXPECT_EQ(firstHit(kDefaultRaycastLayers), "door");
    w.Frames(1, w->time().fixedDeltaTime);
    EXPECT_EQ(firstHit(kDefaultRaycastLayers), "floor");
}

TEST(Raycast, LengthLimitsAndUnlimitedRays) {
    World w;
    AddBox(Placed(w, "far", {0, 0, 5000}), {4, 4, 1});
    AddBox(Placed(w, "near", {0, 30, 10}), {1, 1, 1});

    const auto unlimited = Physics(w).Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(unlimited.has_value());
    // Near 5000 neighbouring floats are about 0.0005 apart, which leaves kExact hardly any room;
    // hence the wider tolerance.
    EXPECT_NEAR(unlimited->distance, 4999.5f, 0.01f);
    EXPECT_TRUE(Physics(w).Raycast({0, 0, 0}, {0, 0, 1}, 5000.0f).has_value());
    // The face is at 4999.5, so this ray ends 0.1 m short of it while the one of 5000 reaches it.
    // The pair below does the same around 9.5.
    EXPECT_FALSE(Physics(w).Raycast({0, 0, 0}, {0, 0, 1}, 4999.4f).has_value());
    EXPECT_FALSE(Physics(w).Raycast({0, 30, 0}, {0, 0, 1}, 9.0f).has_value());
    EXPECT_TRUE(Physics(w).Raycast({0, 30, 0}, {0, 0, 1}, 9.6f).has_value());
    // Backwards, a zero direction and a zero length meet nothing.
    EXPECT_FALSE(Physics(w).Raycast({0, 0, 0}, {0, 0, -1}).has_value());
    EXPECT_FALSE(Physics(w).Raycast({0, 0, 0}, {0, 0, 0}).has_value());
    EXPECT_FALSE(Physics(w).Raycast({0, 0, 0}, {0, 0, 1}, 0.0f).has_value());
}

TEST(Raycast, WorldFollowsActivationDestructionAndTransformsAtTheStep) {
    World w;
    GameObject& box = Placed(w, "box", {0, 0, 5});
    auto& collider = AddBox(box, {1, 1, 1});
    auto hitName = [&] {
        const auto hit = Physics(w).Raycast({0, 0, 0}, {0, 0, 1});
        return hit ? hit->object->name() : std::string("nothing");
    };
    // These checks run without a frame in between: switching an object or a collider on or off
    // must show in the very next query, unlike a move.
    EXPECT_EQ(hitName(), "box");
    box.SetActive(false);
    EXPECT_EQ(hitName(), "nothing");
    box.SetActive(true);
    EXPECT_EQ(hitName(), "box");
    collider.SetEnabled(false);
    EXPECT_EQ(hitName(), "nothing");
    collider.SetEnabled(true);
    const double step = w->time().fixedDeltaTime;
    w.Frames(1, step);

    // A move by code is read at the next physics step (or on SyncTransforms).
    box.transform().SetPosition({0, 0, 8});
    // Still the old place, 5 - 0.5, because no step has run since the move; after the step it is 8
    // - 0.5.
    EXPECT_NEAR(Physics(w).Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, kExact);
    w.Frames(1, step);
    EXPECT_NEAR(Physics(w).Raycast({0, 0, 0}, {0, 0, 1})->distance, 7.5f, kExact);
    box.transform().SetPosition({0, 0, 3});
    Physics(w).SyncTransforms();
    EXPECT_NEAR(Physics(w).Raycast({0, 0, 0}, {0, 0, 1})->distance, 2.5f, kExact);

    // A child follows its parent's move.
    GameObject& child = box.CreateChild("child");
    // The offset is local, so when the parent goes to z 10 the child's box stands at (0, 3, 10)
    // with its near face at 9.5, although nobody moved the child itself.
    child.transform().SetLocalPosition({0, 3, 0});
    AddBox(child, {1, 1, 1});
    w.Frames(1, step);
    box.transform().SetPosition({0, 0, 10});
    w.Frames(1, step);
    EXPECT_NEAR(Physics(w).Raycast({0, 3, 0}, {0, 0, 1})->distance, 9.5f, kExact);

    // The destruction is carried out by the end of the frame, so one frame has to pass before the
    // ray may find nothing. The child must go with its parent.
    w->Destroy(box);
    w.Frames(1);
    EXPECT_EQ(hitName(), "nothing");
    EXPECT_FALSE(Physics(w).Raycast({0, 3, 0}, {0, 0, 1}).has_value());
}

TEST(Raycast, SceneFileCollidersAndTheWorldRebuiltOnSceneChange) {
    World w;
    // The returned builder owns a copy of the text, because it is called later, when the scene is
    // started or loaded.
    const auto scene = [](const char* objects) {
        return [text = std::string(objects)](Engine& e, StagedScene& s) {
            BuildSceneFromJson(e, Json::parse(text), "S.json", "", s);
        };
    };
    w->RegisterScene("A", scene(R"({"objects": [
        {"name": "Crate", "tag": "Crate", "position": [0, 0, 5], "components": [
            {"type": "BoxCollider", "fields": {"size": [1, 2, 1], "center": [0, 1, 0]}}]},
        {"name": "Zone", "position": [0, 0, 3], "components": [
            {"type": "SphereCollider", "fields": {"radius": 0.5, "isTrigger": true}}]},
        {"name": "Pillar", "position": [3, 0, 0], "components": [
            {"type": "CapsuleCollider", "fields": {"radius": 0.5, "height": 4, "direction": 1,
                                                   "isKinematic": true, "walkable": false}}]}]})"));
    w->RegisterScene("B", scene(R"({"objects": [{"name": "Other", "position": [0, 0, 9], "components": [
            {"type": "BoxCollider"}]}]})"));
    w->StartWith("A");
    // Needed for the ray at y -0.2 below: it would otherwise stop at the Zone's sphere, which
    // reaches 0.5 m from the axis in front of the crate.
    Physics(w).queriesHitTriggers = false;
    const auto crate = Physics(w).Raycast({0, 1.5f, 0}, {0, 0, 1});
    ASSERT_TRUE(crate.has_value());
    EXPECT_EQ(crate->tag, "Crate");
    EXPECT_NEAR(crate->distance, 4.5f, kExact);
    // With its centre at y 1 and a height of 2 the box spans y 0 to 2. Were the centre ignored it
    // would span -1 to 1 and this ray would hit it.
    EXPECT_FALSE(Physics(w).Raycast({0, -0.2f, 0}, {0, 0, 1}).has_value());  // the centre lifts the box
    EXPECT_NEAR(Physics(w).Raycast({0, 1, 0}, {1, 0, 0})->distance, 2.5f, kConvex);

    w->LoadScene("B");
    w.Frames(1);
    // The file gives this box no size, so the distance 9 - 0.5 also checks the default of 1 m.
    EXPECT_NEAR(Physics(w).Raycast({0, 0, 0}, {0, 0, 1})->distance, 8.5f, kExact);
    // The pillar belonged to scene A, and its collider must have left the physics world along with
    // the scene.
    EXPECT_FALSE(Physics(w).Raycast({0, 1, 0}, {1, 0, 0}).has_value());
}

TEST(Raycast, SceneFilesWithBadShapesAreRefused) {
    World w;
    StagedScene s;
    // Capsule axes are numbered 0 to 2 for x, y and z, so 3 names no axis and the loader must
    // throw instead of building the shape.
    EXPECT_THROW(BuildSceneFromJson(w.engine(), Json::parse(R"({"objects": [{"name": "A", "components": [
                     {"type": "CapsuleCollider", "fields": {"direction": 3}}]}]})"),
                                    "S.json", "", s),
                 SceneError);
    EXPECT_THROW(BuildSceneFromJson(w.engine(), Json::parse(R"({"objects": [{"name": "A", "components": [
                     {"type": "BoxCollider", "fields": {"size": [1, -1, 1]}}]}]})"),
                                    "S.json", "", s),
                 SceneError);
}

// ---- capsule queries ----

TEST(CapsuleQueries, OverlapAndSweepAgainstSolidColliders) {
    World w;
    AddBox(Placed(w, "wall", {0, 1, 5}), {10, 2, 1});  // its near face at z 4.5
    AddBox(Placed(w, "zone", {0, 1, 2}), {4, 4, 1}, /*trigger=*/true);
    GameObject& player = Placed(w, "player", {0, 1, 0});
    auto& body = player.AddComponent<CapsuleCollider>();
    body.isKinematic = true;

    // These are the centres of the two end caps, not the tips: with a radius of 0.5 the capsule
    // reaches from y 0 to y 2.
    const Vec3 a(0, 0.5f, 0), b(0, 1.5f, 0);
    EXPECT_FALSE(
        Physics(w).OverlapCapsule(a, b, 0.5f, kDefaultRaycastLayers, &player));  // triggers do not count
    EXPECT_TRUE(Physics(w).OverlapCapsule(a, b, 0.5f));                          // its own body does
    // At z 4.1 the capsule reaches to 4.6, 0.1 m into the wall. The player's own body is too far
    // away to be what is found.
    EXPECT_TRUE(Physics(w).OverlapCapsule(a + Vec3(0, 0, 4.1f), b + Vec3(0, 0, 4.1f), 0.5f));
    // Equal end points make the capsule a ball. It crosses none of the wall's faces, so only a
    // test of the volume can find it.
    EXPECT_TRUE(Physics(w).OverlapCapsule(Vec3(0, 1, 5), Vec3(0, 1, 5), 0.2f));  // wholly inside the wall

    // The sweep starts inside the player's own body, which is why the player is passed as the
    // object to ignore. On its way it goes through the trigger zone without stopping; the front of
    // the capsule then meets the wall after 4.5 - 0.5 = 4 m.
    const auto hit = Physics(w).SweepCapsule(a, b, 0.5f, {0, 0, 1}, 10.0f, kDefaultRaycastLayers, &player);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "wall");
    EXPECT_NEAR(hit->distance, 4.0f, 0.01f);
    EXPECT_NEAR(glm::distance(hit->normal, Vec3(0, 0, -1)), 0.0f, 0.01f);
    EXPECT_FALSE(Physics(w).SweepCapsule(a, b, 0.5f, {0, 0, 1}, 3.9f, kDefaultRaycastLayers, &player));
    EXPECT_FALSE(Physics(w).SweepCapsule(a, b, 0.5f, {0, 0, -1}, 10.0f, kDefaultRaycastLayers, &player));
    // Touching the wall at the start: blocked at once.
    const Vec3 touching(0, 0, 4.0f);
    const auto blocked = Physics(w).SweepCapsule(a + touching, b + touching, 0.5f, {0, 0, 1}, 1.0f);
    ASSERT_TRUE(blocked.has_value());
    EXPECT_NEAR(blocked->distance, 0.0f, 0.01f);
    // 4 * 1.02 puts the capsule at z 4.08, already 8 cm deep in the wall. A move further in is
    // blocked at distance 0, while the move straight out below must be free, or a body pressed
    // into a wall could not leave it.
    const auto pressed =
        Physics(w).SweepCapsule(a + touching * 1.02f, b + touching * 1.02f, 0.5f, {0, 0, 1}, 1.0f);
    ASSERT_TRUE(pressed.has_value());
    EXPECT_NEAR(pressed->distance, 0.0f, 0.01f);
    EXPECT_FALSE(Physics(w).SweepCapsule(a + touching * 1.02f, b + touching * 1.02f, 0.5f, {0, 0, -1}, 1.0f));
}

TEST(CapsuleQueries, ABodyTouchingAWallSlidesAlongItAndStandsOnTheFloor) {
    // Bullet reports the touched wall as a hit at the start of any move; only a move into it
    // may be blocked.
    World w;
    AddBox(Placed(w, "floor", {0, -0.5f, 0}), {40, 1, 40});
    AddBox(Placed(w, "wall", {0, 1.5f, 3.1f}), {20, 3, 0.2f});  // its face at z 3
    // 2.7 + 0.3 is exactly the wall's face at 3, and the lower cap ends at 0.31 - 0.3 = 0.01 over
    // the floor.
    const Vec3 a(0, 0.31f, 2.7f), b(0, 1.51f, 2.7f);            // touching the wall, 1 cm over the floor
    // The wall is touched from the start as well, so the answer must be the floor at 1 cm and not
    // the wall at 0.
    const auto down = Physics(w).SweepCapsule(a, b, 0.3f, {0, -1, 0}, 0.5f);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->object->name(), "floor");
    EXPECT_NEAR(down->distance, 0.01f, 0.002f);
    for (const Vec3 along : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0)})
        EXPECT_FALSE(Physics(w).SweepCapsule(a, b, 0.3f, along, 0.5f).has_value());
    const auto into = Physics(w).SweepCapsule(a, b, 0.3f, {0, 0, 1}, 0.5f);
    ASSERT_TRUE(into.has_value());
    EXPECT_EQ(into->object->name(), "wall");
    EXPECT_NEAR(into->distance, 0.0f, 0.002f);
}

// ---- trigger notices ----

class Triggers : public ::testing::Test {
protected:
    // A static trigger box of 2 m around the origin and a kinematic ball that MovePosition drives.
    Triggers() : zone(Placed(w, "zone", {0, 0, 0})), ball(Placed(w, "ball", {0, 0, -5})) {
        AddBox(zone, {2, 2, 2}, /*trigger=*/true);
        AddSphere(ball, 0.25f, false, /*kinematic=*/true);
        Listen(zone, "zone");
    }
    // Only asks for the move; the ball's transform changes when the next step runs, so a test has
    // to call Step before the new place counts.
    void MoveBall(float z) { Physics(w).MovePosition(ball.transform(), {0, 0, z}); }
    // One frame of exactly one physics step.
    void Step() { w.Frames(1, w->time().fixedDeltaTime); }

    // Must stay declared before the two references: members are initialised in the order of their
    // declaration, and both objects are created in this world.
    World w;
    GameObject& zone;
    GameObject& ball;
};

TEST_F(Triggers, EnterStayExitFromKinematicMovesToEveryComponentOfTheTrigger) {
    Listen(zone, "second").SetEnabled(false);  // disabled components hear them too
    Listen(ball, "ball");                      // not a trigger: it hears nothing
    Step();
    MoveBall(0.0f);
    EXPECT_EQ(ball.transform().position().z, -5.0f);  // the move waits for the step
    Step();
    EXPECT_EQ(ball.transform().position().z, 0.0f);
    Step();
    // The zone ends at z 1, so at 0.9 the ball is still inside and a move within the zone gives
    // another stay, not a new enter.
    MoveBall(0.9f);
    Step();
    MoveBall(5.0f);
    Step();
    // The ball has already left, so this step must add nothing: an exit is given once.
    Step();
    // The step that delivers an enter gives no stay for the same pair; the stays begin with the
    // step after it. Within a step each notice goes to the zone's logs in the order they were
    // added.
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"zone Enter ball", "second Enter ball", "zone Stay ball",
                                                    "second Stay ball", "zone Stay ball", "second Stay ball",
                                                    "zone Exit ball", "second Exit ball"}));
}

TEST_F(Triggers, StaticPairsGiveNothingAndTriggerPairsNeedAKinematicSide) {
    AddBox(Placed(w, "table", {0, 0, -0.6f}), {0.5f, 0.5f, 0.5f});  // static solid inside the static zone
    GameObject& field = Placed(w, "field", {0, 0, -5});
    AddSphere(field, 1.0f, /*trigger=*/true, /*kinematic=*/true);
    Listen(field, "field");  // the kinematic trigger around the ball
    GameObject& still = Placed(w, "still", {0, 0, 1.5f});
    // Its near face is at 1.5 - 0.5 = 1, exactly on the zone's far face, so the two touch from the
    // first step on and yet stay silent, as neither is kinematic.
    AddBox(still, {1, 1, 1}, /*trigger=*/true);  // a static trigger touching the static zone
    Listen(still, "still");
    Step();
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"field Enter ball"}));
    // The field now covers z 0 to 2: it reaches the zone and the still trigger, leaves the ball
    // behind, and stays clear of the table, which ends at -0.35.
    Physics(w).MovePosition(field.transform(), {0, 0, 1.0f});
    Step();
    // Both triggers hear each other; the table and the still trigger never make a pair.
    EXPECT_EQ(Notices(w),
              (std::vector<std::string>{"field Enter ball", "zone Enter field", "field Enter zone",
                                        "field Exit ball", "field Enter still", "still Enter field"}));
}

TEST_F(Triggers, ShapesWhollyInsideATriggerCountForEveryPairOfKinds) {
    AddBox(Placed(w, "crate", {0.2f, 0, 0}), {0.5f, 0.5f, 0.5f}, false, true);
    auto& pole = Placed(w, "pole", {-0.3f, 0, 0.2f}).AddComponent<CapsuleCollider>();
    pole.radius = 0.2f;
    pole.height = 1.0f;
    pole.isKinematic = true;
    GameObject& ring = Placed(w, "ring", {0, 0, -5});  // around the ball
    auto& ringCapsule = ring.AddComponent<CapsuleCollider>();
    ringCapsule.direction = 0;
    ringCapsule.isTrigger = true;
    Listen(ring, "ring");
    GameObject& bubble = Placed(w, "bubble", {10, 0, 0});
    // Here the trigger is the kinematic side and the solid stone is static, the reverse of the
    // zone with the crate and the pole.
    AddSphere(bubble, 2.0f, /*trigger=*/true, /*kinematic=*/true);
    Listen(bubble, "bubble");
    AddBox(Placed(w, "stone", {10.5f, 0, 0}, {0, 30, 0}), {0.5f, 0.5f, 0.5f});
    Step();
    // In each of these pairs one shape holds the other without their surfaces crossing, so the
    // notices depend on a test that treats shapes as filled volumes.
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"zone Enter crate", "zone Enter pole", "ring Enter ball",
                                                    "bubble Enter stone"}));
}

// Where a box trigger starts to count a ball or a turned capsule: at its faces to a millimetre, and
// at its edges as the contact test has always seen a box volume, rounded by its 4 cm margin.
TEST_F(Triggers, ABoxTriggersEdgesAsTheContactTestSeesThem) {
    auto& pole = Placed(w, "pole", {0, 0, -9}, {0, 0, 90}).AddComponent<CapsuleCollider>();  // lying along x
    pole.radius = 0.2f;
    // The lying pole reaches 0.5 m to each side of its centre along x. At x 1.499 its tip is at
    // 0.999, a millimetre inside the face; at y 1.199 its underside is at 1.199 - 0.2 = 0.999.
    pole.height = 1.0f;  // a straight part of 0.6 m
    pole.isKinematic = true;
    struct Case {
        const char* what;
        GameObject* body;
        Vec3 at;
        bool touches;
    };
    // The rounded edge at x = y = 1 meets a ball of 0.25 m where its centre is 0.29 m from the
    // edge's core at 0.96, 0.96: at 0.96 + 0.29 / sqrt(2) = 1.16506 on the diagonal.
    const Case cases[] = {
        {"ball, face, in", &ball, {0, 0, 1.249f}, true},    {"ball, face, out", &ball, {0, 0, 1.251f}, false},
        {"ball, edge, in", &ball, {1.164f, 1.164f, 0}, true}, {"ball, edge, out", &ball, {1.166f, 1.166f, 0}, false},
        {"pole, end on face", &pole.gameObject(), {1.499f, 0, 0}, true},
        {"pole, end off face", &pole.gameObject(), {1.501f, 0, 0}, false},
        {"pole, side on top", &pole.gameObject(), {0.5f, 1.199f, 0}, true},
        {"pole, side above top", &pole.gameObject(), {0.5f, 1.201f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly, not through MovePosition: the step reads the new place before it looks for
        // contacts.
        c.body->transform().SetPosition(c.at);
        Step();
        const bool entered = w.Logged("zone Enter " + c.body->name());
        EXPECT_EQ(entered, c.touches);
        // Parks the body away from the zone and lets a step deliver any exit. Without this the
        // next case with the same body would find it still inside and get a stay instead of an
        // enter.
        c.body->transform().SetPosition({0, 0, -9});
        Step();
        // Logged searches the whole log, so an enter left over from one case would make a later
        // one seem to touch.
        w->log().Clear();
    }
}

TEST_F(Triggers, OrderIsSceneOrderOfTriggerThenOtherNotJoinOrder) {
    // "early", a child of the zone, stands before "ball" in the scene but joins the world last.
    GameObject& late = Placed(w, "late", {0, 0, 0});
    AddSphere(late, 0.2f, false, true);
    GameObject& second = Placed(w, "second", {0, 0, 0});
    AddBox(second, {1, 1, 1}, true);
    Listen(second, "second");
    GameObject& early = zone.CreateChild("early");
    // Hidden before it gets its collider, so it takes no part in the first step and joins only
    // when it is switched on below.
    early.SetActive(false);
    AddSphere(early, 0.2f, false, true);
    MoveBall(0.0f);
    Step();
    early.SetActive(true);
    // The ball now covers z 0.25 to 0.75 and still reaches into the second box, which ends at 0.5,
    // so both triggers go on hearing it.
    MoveBall(0.5f);
    Step();
    // In the second step enters and stays are mixed: "zone Enter early" comes before "zone Stay
    // ball" because early stands first in the scene, and all of the zone's notices come before
    // those of the second trigger.
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"zone Enter ball", "zone Enter late", "second Enter ball",
                                                    "second Enter late", "zone Enter early", "zone Stay ball",
                                                    "zone Stay late", "second Enter early",
                                                    "second Stay ball", "second Stay late"}));
}

TEST_F(Triggers, FrozenTimeRunsNoStepAndDeliversNothing) {
    w->time().timeScale = 0.0;
    // The move is asked for while time stands still. It is neither carried out nor lost: the first
    // step after time runs again applies it.
    MoveBall(0.0f);
    w.Frames(30);
    EXPECT_TRUE(Notices(w).empty());
    EXPECT_EQ(ball.transform().position().z, -5.0f);
    w->time().timeScale = 1.0;
    Step();
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"zone Enter ball"}));
}

TEST_F(Triggers, DeactivatedOrDestroyedInsideGetNoExitAndReactivatedEntersAnew) {
    MoveBall(0.0f);
    Step();
    ball.SetActive(false);
    Step();
    // The zone has by now forgotten the hidden ball, so moving it out and back in leaves no trace.
    // Switching it on inside the zone then counts as a first contact.
    MoveBall(5.0f);  // moved away while hidden: still no exit
    Step();
    MoveBall(0.0f);
    Step();
    ball.SetActive(true);
    Step();
    Step();
    // The trigger itself switched off and on again.
    zone.SetActive(false);
    Step();
    zone.SetActive(true);
    Step();
    // The first enter is the original move, the second and the stay follow the ball's return, and
    // the last enter follows the zone's. Neither switching off adds a line.
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"zone Enter ball", "zone Enter ball", "zone Stay ball",
                                                    "zone Enter ball"}));

    // Destroyed before the step of its frame (the object goes at the end of the frame): no stay,
    // no exit.
    w->Queue([&] { w->Destroy(ball); });
    Step();
    Step();
    // Still the four lines from above: the destroyed ball was inside the zone and leaves without a
    // stay or an exit.
    EXPECT_EQ(Notices(w).size(), 4u);
}

TEST_F(Triggers, HandlersThatDestroyDeactivateOrFailStopOnlyWhatTheyTouch) {
    // The log added by the fixture comes first on the zone, so its handler runs before victim,
    // thrower and after have heard the same notice.
    auto& killer = *zone.GetComponent<TriggerLog>();
    auto& victim = Listen(zone, "victim");
    auto& thrower = Listen(zone, "thrower");
    Listen(zone, "after");
    GameObject& other = Placed(w, "other", {0, 0, 0.5f});  // joins at the same step as the ball
    AddSphere(other, 0.2f, false, true);
    GameObject& zone2 = Placed(w, "zone2", {0, 0, 0});
    AddBox(zone2, {2, 2, 2}, true);
    Listen(zone2, "zone2");
    bool destroyed = false;
    killer.onEnter = [&](Collider& c) {
        // Acts on the ball's first enter only, so the component is destroyed once and a later
        // notice changes nothing.
        if (destroyed || c.gameObject().name() != "ball") return;
        destroyed = true;
        // Destroys a single component while the notice is on its way to its siblings: the victim
        // must be skipped, and those after it must still be served.
        w->Destroy(victim);
        other.SetActive(false);  // its notices later in this step are dropped
    };
    // The exception must end in the log with the component, the handler and the object named, and
    // must not keep "after" or the second zone from hearing the ball.
    thrower.onEnter = [](Collider&) { throw GameError("thrown in a handler"); };
    MoveBall(0.0f);
    Step();
    // The victim has no line, having been destroyed before its turn. The other ball has none from
    // either zone, although it touched both in this step, because it was switched off before its
    // notices came up.
    EXPECT_EQ(Notices(w), (std::vector<std::string>{"zone Enter ball", "thrower Enter ball",
                                                    "after Enter ball", "zone2 Enter ball"}));
    EXPECT_TRUE(w.Logged("error: thrown in a handler (TriggerLog.OnTriggerEnter on zone)"));
    Step();
    // A further step shows that the destroyed log stays silent while the one behind the throwing
    // handler goes on as usual.
    EXPECT_EQ(w.CountLogged("victim Stay ball"), 0);
    EXPECT_EQ(w.CountLogged("after Stay ball"), 1);
}

}  // namespace
}  // namespace dh
