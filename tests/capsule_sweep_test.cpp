// Capsule sweeps against boxes in closed form: answers worked out by hand for each kind of touch,
// and agreement with Bullet's convex cast (boxes as triangle meshes) over a yard of random boxes.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/capsule_sweep.h"
#include "engine/physics_bullet.h"
#include "fixture.h"
#include "platform/engine.h"

namespace dh {
namespace {

constexpr float kTight = 1e-5f;  // metres: closed form, float rounding only

struct Case {
    const char* what;
    Vec3 p0, p1;
    float radius;
    Vec3 dir;
    float maxDistance;
    bool hits;
    float distance;
    Vec3 normal;
};

TEST(CapsuleBoxSweep, EachKindOfTouchAgainstAUnitBox) {
    const Vec3 half(1.0f);
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        // An upright capsule walking into the face at x = 1.
        {"face", {3, -0.5f, 0}, {3, 0.5f, 0}, 0.5f, {-1, 0, 0}, 5, true, 1.5f, {1, 0, 0}},
        {"face out of reach", {3, -0.5f, 0}, {3, 0.5f, 0}, 0.5f, {-1, 0, 0}, 1.4f, false, 0, {}},
        // Dropping onto the top from above the middle.
        {"top", {0, 2, 0}, {0, 3, 0}, 0.25f, {0, -1, 0}, 5, true, 0.75f, {0, 1, 0}},
        // An upright capsule walking diagonally onto the upright edge at x = z = 1: the side of
        // the capsule touches the edge when its axis is 0.5 m from it.
        {"upright edge", {3, -0.5f, 3}, {3, 0.5f, 3}, 0.5f, {-s, 0, -s}, 5, true, 2 * std::sqrt(2.0f) - 0.5f,
         {s, 0, s}},
        // The lower end sphere coming down on the top edge at y = 1, x = 1, from 0.3 m outside it.
        {"end on edge", {1.3f, 3, 0}, {1.3f, 4, 0}, 0.5f, {0, -1, 0}, 5, true, 2.0f - 0.4f, {0.6f, 0.8f, 0}},
        // The lower end sphere coming down on the corner (1, 1, 1) from right above it.
        {"end on corner", {1, 3, 1}, {1, 4, 1}, 0.5f, {0, -1, 0}, 5, true, 1.5f, {0, 1, 0}},
        // A lying capsule longer than the box, ends past it on both sides, dropping onto the top:
        // the inside of its segment meets the face.
        {"lying across", {-3, 2, 0}, {3, 2, 0}, 0.25f, {0, -1, 0}, 5, true, 0.75f, {0, 1, 0}},
        // A lying capsule beside the box, 0.1 m too far out to touch it on the way down.
        {"lying beside", {1.6f, 2, -3}, {1.6f, 2, 3}, 0.5f, {0, -1, 0}, 5, false, 0, {}},
        // A lying capsule along z, longer than the box, swept along x into the top edge at x = 1,
        // y = 1: the edge's corners meet the side of the capsule.
        {"side on edge", {3, 1.5f, -3}, {3, 1.5f, 3}, 0.75f, {-1, 0, 0}, 5, true, 2.0f - std::sqrt(0.75f * 0.75f - 0.25f), {}},
        // Touching at the start: held when the move leads in, free along the face or away.
        {"touching, in", {1.5f, -0.5f, 0}, {1.5f, 0.5f, 0}, 0.5f, {-1, 0, 0}, 1, true, 0, {1, 0, 0}},
        {"touching, along", {1.5f, -0.5f, 0}, {1.5f, 0.5f, 0}, 0.5f, {0, 0, 1}, 1, false, 0, {}},
        {"pressed in, away", {1.4f, -0.5f, 0}, {1.4f, 0.5f, 0}, 0.5f, {1, 0, 0}, 1, false, 0, {}},
        {"pressed in, in", {1.4f, -0.5f, 0}, {1.4f, 0.5f, 0}, 0.5f, {-1, 0, 0}, 1, true, 0, {1, 0, 0}},
        // Pressed in past its axis: still held only on the way in.
        {"pressed deep, in", {0.75f, -0.2f, 0}, {0.75f, 0.2f, 0}, 0.3f, {-1, 0, 0}, 5, true, 0, {1, 0, 0}},
        {"pressed deep, away", {0.75f, -0.2f, 0}, {0.75f, 0.2f, 0}, 0.3f, {1, 0, 0}, 5, false, 0, {}},
        // Wholly inside: no face is met on the way out.
        {"inside", {0, -0.2f, 0}, {0, 0.2f, 0}, 0.3f, {1, 0, 0}, 5, false, 0, {}},
        // Passing by a hair.
        {"grazing past", {3, -0.5f, 1.51f}, {3, 0.5f, 1.51f}, 0.5f, {-1, 0, 0}, 6, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = SweepCapsuleBox(half, c.p0, c.p1, c.radius, c.dir, c.maxDistance);
        ASSERT_EQ(hit.has_value(), c.hits);
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, kTight);
        if (c.normal != Vec3(0.0f)) {
            EXPECT_LT(glm::distance(hit->normal, c.normal), 1e-4f);
        }
        // The touch point lies on the box's surface, one radius from the moved segment.
        const Vec3 q = glm::clamp(hit->point, -half, half);
        EXPECT_LT(glm::distance(q, hit->point), kTight);
    }
}

// How far the capsule is from the box collider on `box`, from points along its segment.
float GapToBox(const GameObject& box, const Vec3& a, const Vec3& b, float radius) {
    const Transform& t = box.transform();
    const Vec3 half = box.GetComponent<BoxCollider>()->size * 0.5f;
    const Quat toLocal = glm::inverse(t.rotation());
    float nearest = 1e9f;
    constexpr int kSamples = 20000;
    for (int k = 0; k <= kSamples; ++k) {
        const Vec3 p = toLocal * (glm::mix(a, b, static_cast<float>(k) / kSamples) - t.position());
        nearest = std::min(nearest, glm::distance(p, glm::clamp(p, -half, half)));
    }
    return nearest - radius;
}

// A yard of turned boxes of many sizes and some spheres and capsules, with upright and tilted capsules swept through it in
// every direction: ours and Bullet's agree on what is hit and how far, to Bullet's tolerance.
TEST(CapsuleBoxSweep, AgreesWithBulletsConvexCastInAYard) {
    test::World w;
    Random rnd(7);
    for (int i = 0; i < 300; ++i) {
        GameObject& o = w.Object("box" + std::to_string(i));
        o.transform().SetPosition({rnd.Range(-15.0f, 15.0f), rnd.Range(-1.0f, 3.0f), rnd.Range(-15.0f, 15.0f)});
        o.transform().SetRotation(
            QuatFromEulerDegrees({rnd.Range(-40.0f, 40.0f), rnd.Range(0.0f, 360.0f), rnd.Range(-40.0f, 40.0f)}));
        o.AddComponent<BoxCollider>().size = {rnd.Range(0.1f, 4.0f), rnd.Range(0.1f, 3.0f), rnd.Range(0.1f, 4.0f)};
    }
    for (int i = 0; i < 40; ++i) {  // round colliders, which both sweep through Bullet's convex cast
        GameObject& o = w.Object("round" + std::to_string(i));
        o.transform().SetPosition({rnd.Range(-15.0f, 15.0f), rnd.Range(-1.0f, 3.0f), rnd.Range(-15.0f, 15.0f)});
        if (i % 2) {
            o.AddComponent<SphereCollider>().radius = rnd.Range(0.2f, 1.0f);
            continue;
        }
        auto& c = o.AddComponent<CapsuleCollider>();
        c.radius = rnd.Range(0.2f, 0.5f);
        c.height = rnd.Range(1.0f, 2.0f);
    }
    w.Frames(1);
    PhysicsSystem& physics = *w->physics();
    int compared = 0, hits = 0, startTouching = 0, otherBox = 0, roundHits = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 at(rnd.Range(-15.0f, 15.0f), rnd.Range(-1.0f, 3.0f), rnd.Range(-15.0f, 15.0f));
        const Vec3 axis = i % 2 ? Vec3(0, 1, 0)
                                : glm::normalize(Vec3(rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f),
                                                      rnd.Range(-1.0f, 1.0f)));
        const float half = rnd.Range(0.0f, 0.8f), radius = rnd.Range(0.05f, 0.5f);
        const Vec3 a = at - axis * half, b = at + axis * half;
        const Vec3 dir = glm::normalize(Vec3(rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f)));
        // Bullet's answer for a capsule that starts in touch is not ours to copy (it lets a
        // capsule press through a face it overlaps by more than its penetration allowance).
        if (physics.OverlapCapsule(a, b, radius + 0.01f)) {
            ++startTouching;
            continue;
        }
        const float reach = rnd.Range(0.1f, 6.0f);
        const auto ours = physics.SweepCapsule(a, b, radius, dir, reach);
        const auto raw = RawBulletSweep(physics, a, b, radius, dir, reach, kDefaultRaycastLayers, nullptr);
        ++compared;
        SCOPED_TRACE(::testing::Message() << "sweep " << i);
        // A hit within Bullet's tolerance of the reach may fall either side of it.
        if (ours.has_value() != raw.has_value()) {
            const float d = ours ? ours->distance : raw->distance;
            EXPECT_GT(d, reach - 5e-3f);
            continue;
        }
        if (!ours) continue;
        ++hits;
        // Bullet stops within a millimetre or two of the surface (two round shapes: both convex
        // casts), which is further back along a move that meets it at a slant.
        const bool round = !ours->object->GetComponent<BoxCollider>();
        EXPECT_LT(std::abs(ours->distance - raw->distance) * -glm::dot(ours->normal, dir), round ? 3e-3f : 2e-3f);
        EXPECT_LT(glm::distance(ours->point, raw->point), 0.05f);
        if (ours->object != raw->object) {
            ++otherBox;  // two colliders met within Bullet's tolerance of each other
            continue;
        }
        EXPECT_GT(glm::dot(ours->normal, raw->normal), 0.95f);
        if (round) {
            ++roundHits;
            continue;
        }
        // Where ours stops, the capsule touches the box: its segment lies a radius from it.
        EXPECT_NEAR(GapToBox(*ours->object, a + dir * ours->distance, b + dir * ours->distance, radius), 0.0f, 1e-4f);
    }
    EXPECT_LT(otherBox, 5);
    EXPECT_GT(roundHits, 5);
    EXPECT_GT(hits, 300);
    EXPECT_GT(compared, 800);
    EXPECT_GT(startTouching, 0);
}

}  // namespace
}  // namespace dh
