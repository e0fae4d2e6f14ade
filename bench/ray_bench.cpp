// Ray casts through our physics against Bullet's own ray test on the same world: 2,000 colliders
// made as scene objects with collider components (so the world is set up exactly as the engine
// sets it up), the same rays, side by side in one run, with interleaved repetitions by default.
// Before the timings it checks every ray's answer against Bullet's (hit or miss, and the distance)
// and prints the agreement; a ray that starts inside a sphere or a capsule passes through it on
// purpose in ours and is counted apart. At the end it prints the median ratio of the times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/physics_bullet.h"
#include "platform/engine.h"

namespace dh {
namespace {

constexpr int kColliders = 2000;
constexpr int kRays = 4096;
constexpr float kRayLength = 50.0f;  // metres

struct Ray {
    Vec3 origin, dir;
};

// A sphere, or a capsule along its object's y axis (the yard turns only boxes and spheres).
struct Round {
    Vec3 centre;
    float radius, half;  // `half`: half the straight part of a capsule, 0 for a sphere
    bool Holds(const Vec3& p) const {
        const float y = std::clamp(p.y - centre.y, -half, half);
        return glm::length(p - (centre + Vec3(0.0f, y, 0.0f))) < radius;
    }
};

// A level-sized yard: mostly boxes (walls, furniture, crates), some spheres and capsules.
struct Yard {
    Engine engine;
    std::vector<Ray> rays;
    std::vector<Round> rounds;

    Yard() {
        Random& rnd = engine.random();
        for (int i = 0; i < kColliders; ++i) {
            GameObject& o = engine.CreateObject("c" + std::to_string(i));
            o.transform().SetPosition(
                {rnd.Range(-50.0f, 50.0f), rnd.Range(0.0f, 3.0f), rnd.Range(-50.0f, 50.0f)});
            if (i % 2 == 0)
                o.transform().SetRotation(QuatFromEulerDegrees({0.0f, rnd.Range(0.0f, 360.0f), 0.0f}));
            if (i % 20 == 0) {
                auto& c = o.AddComponent<SphereCollider>();
                c.radius = rnd.Range(0.2f, 1.0f);
                rounds.push_back({o.transform().position(), c.radius, 0.0f});
            } else if (i % 20 == 1) {
                auto& c = o.AddComponent<CapsuleCollider>();
                c.radius = rnd.Range(0.2f, 0.6f);
                c.height = rnd.Range(1.2f, 2.0f);
                c.isKinematic = true;
                rounds.push_back({o.transform().position(), c.radius, std::max(0.0f, c.height * 0.5f - c.radius)});
            } else {
                o.AddComponent<BoxCollider>().size = {rnd.Range(0.3f, 4.0f), rnd.Range(0.3f, 3.0f),
                                                      rnd.Range(0.3f, 4.0f)};
            }
        }
        engine.Frame(engine.time().fixedDeltaTime);  // one physics step: every collider placed
        for (int i = 0; i < kRays; ++i) {
            const Vec3 origin(rnd.Range(-50.0f, 50.0f), rnd.Range(0.5f, 2.5f), rnd.Range(-50.0f, 50.0f));
            const Vec3 dir =
                glm::normalize(Vec3(rnd.Range(-1.0f, 1.0f), rnd.Range(-0.2f, 0.2f), rnd.Range(-1.0f, 1.0f)));
            rays.push_back({origin, dir});
        }
    }
    PhysicsSystem& physics() { return *engine.physics(); }

    bool StartsInsideRound(const Ray& r) const {
        return std::any_of(rounds.begin(), rounds.end(), [&](const Round& o) { return o.Holds(r.origin); });
    }
};

// Every ray through ours and through Bullet's own test: both miss, or both hit at the same
// distance (to a millimetre).
void PrintAgreement(Yard& yard) {
    constexpr float kTolerance = 1e-3f;  // metres
    int agree = 0, insideRound = 0, differ = 0, hits = 0;
    for (const Ray& r : yard.rays) {
        const auto ours = yard.physics().Raycast(r.origin, r.dir, kRayLength);
        const auto raw = RawBulletRayFraction(yard.physics(), r.origin, r.origin + r.dir * kRayLength);
        hits += raw.has_value();
        const bool same = ours.has_value() == raw.has_value() &&
                          (!ours || std::abs(ours->distance - *raw * kRayLength) <= kTolerance);
        if (same)
            ++agree;
        else if (yard.StartsInsideRound(r))
            ++insideRound;
        else
            ++differ;
    }
    const int n = static_cast<int>(yard.rays.size());
    std::printf("agreement with raw Bullet: %d of %d rays (%d hits in Bullet's); %d start inside a sphere or "
                "capsule and pass through it on purpose; %d differ otherwise\n",
                agree, n, hits, insideRound, differ);
}

Yard& TheYard() {
    static Yard yard;
    return yard;
}

void PerRay(benchmark::State& state, int hits) {
    state.counters["ns_per_ray"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_RaycastOurs(benchmark::State& state) {
    Yard& yard = TheYard();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = yard.rays[i++ % yard.rays.size()];
        auto hit = yard.physics().Raycast(r.origin, r.dir, kRayLength);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    PerRay(state, hits);
}
BENCHMARK(BM_RaycastOurs);

void BM_RaycastRawBullet(benchmark::State& state) {
    Yard& yard = TheYard();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = yard.rays[i++ % yard.rays.size()];
        auto fraction = RawBulletRayFraction(yard.physics(), r.origin, r.origin + r.dir * kRayLength);
        hits += fraction.has_value();
        benchmark::DoNotOptimize(fraction);
    }
    PerRay(state, hits);
}
BENCHMARK(BM_RaycastRawBullet);

// Unlimited rays reach past the yard's far corner: longer rays, more candidates.
void BM_RaycastOursUnlimited(benchmark::State& state) {
    Yard& yard = TheYard();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = yard.rays[i++ % yard.rays.size()];
        auto hit = yard.physics().Raycast(r.origin, r.dir);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    PerRay(state, hits);
}
BENCHMARK(BM_RaycastOursUnlimited);

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    dh::bench::Initialize(argc, argv);
    dh::PrintAgreement(dh::TheYard());
    dh::bench::RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("ours / raw Bullet, ns per ray", "BM_RaycastOurs", "BM_RaycastRawBullet");
    benchmark::Shutdown();
    return 0;
}
