// Capsule sweeps through our physics (boxes in closed form) against Bullet's own convex cast on the
// same world (boxes as triangle meshes): a house-sized floor of rooms, walls turned at any angle,
// furniture and a few round colliders, swept by the walking player's body as its controller sweeps
// it (a frame's walk, the step lift, the drop to the floor). Before the timings it prints how
// often the two agree; at the end, the median ratio of the times over interleaved repetitions.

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

constexpr float kRadius = 0.3f;  // the player's body, metres
constexpr float kHalf = 0.6f;    // half its straight part
constexpr int kSweeps = 4096;

struct Sweep {
    Vec3 a, b, dir;
    float distance;
};

struct House {
    Engine engine;
    std::vector<Sweep> sweeps;

    House() {
        Random& rnd = engine.random();
        Box("floor", {0, -0.5f, 0}, 0.0f, {60, 1, 60});
        for (int i = 0; i < 120; ++i)  // walls
            Box("wall" + std::to_string(i), {rnd.Range(-28.0f, 28.0f), 1.5f, rnd.Range(-28.0f, 28.0f)},
                rnd.Range(0.0f, 360.0f), {rnd.Range(2.0f, 8.0f), 3.0f, 0.2f});
        for (int i = 0; i < 150; ++i)  // furniture, steps and crates
            Box("thing" + std::to_string(i), {rnd.Range(-28.0f, 28.0f), rnd.Range(0.0f, 0.6f), rnd.Range(-28.0f, 28.0f)},
                rnd.Range(0.0f, 360.0f), {rnd.Range(0.3f, 2.0f), rnd.Range(0.2f, 1.2f), rnd.Range(0.3f, 2.0f)});
        for (int i = 0; i < 10; ++i) {
            GameObject& o = engine.CreateObject("round" + std::to_string(i));
            o.transform().SetPosition({rnd.Range(-28.0f, 28.0f), 0.9f, rnd.Range(-28.0f, 28.0f)});
            auto& c = o.AddComponent<CapsuleCollider>();
            c.radius = 0.4f;
            c.height = 1.8f;
        }
        engine.Frame(engine.time().fixedDeltaTime);
        for (int i = 0; i < kSweeps; ++i) {
            const Vec3 feet(rnd.Range(-28.0f, 28.0f), rnd.Range(0.0f, 0.05f), rnd.Range(-28.0f, 28.0f));
            const Vec3 a = feet + Vec3(0, kRadius + 0.01f, 0), b = a + Vec3(0, 2 * kHalf, 0);
            const float yaw = rnd.Range(0.0f, 6.2832f);
            switch (i % 3) {
                case 0: sweeps.push_back({a, b, {std::sin(yaw), 0, std::cos(yaw)}, 0.06f}); break;
                case 1: sweeps.push_back({a, b, {0, 1, 0}, 0.31f}); break;
                default: sweeps.push_back({a, b, {0, -1, 0}, 0.32f}); break;
            }
        }
    }

    void Box(const std::string& name, Vec3 at, float yawDegrees, Vec3 size) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        o.transform().SetRotation(QuatFromEulerDegrees({0.0f, yawDegrees, 0.0f}));
        o.AddComponent<BoxCollider>().size = size;
    }
    PhysicsSystem& physics() { return *engine.physics(); }
};

House& TheHouse() {
    static House house;
    return house;
}

// Both miss, or both hit the same collider within Bullet's tolerance (it stops within a millimetre
// of the surface, measured across it).
void PrintAgreement(House& house) {
    int agree = 0, hits = 0, pressed = 0;
    for (const Sweep& s : house.sweeps) {
        // A body that starts pressed into a box: Bullet's triangles make the box a hollow shell
        // (held from inside, let in from outside); ours holds it only on the way in.
        if (house.physics().OverlapCapsule(s.a, s.b, kRadius)) {
            ++pressed;
            continue;
        }
        const auto ours = house.physics().SweepCapsule(s.a, s.b, kRadius, s.dir, s.distance);
        const auto raw = RawBulletSweep(house.physics(), s.a, s.b, kRadius, s.dir, s.distance, kDefaultRaycastLayers,
                                        nullptr);
        hits += raw.has_value();
        if (ours.has_value() != raw.has_value()) continue;
        if (!ours || (ours->object == raw->object &&
                      std::abs(ours->distance - raw->distance) * -glm::dot(ours->normal, s.dir) < 1.5e-3f))
            ++agree;
    }
    std::printf("agreement with Bullet's convex cast: %d of %zu sweeps that start clear (%d hits in Bullet's); "
                "%d start pressed into a box\n",
                agree, house.sweeps.size() - pressed, hits, pressed);
}

template <typename F>
void Sweeps(benchmark::State& state, F sweep) {
    House& house = TheHouse();
    std::size_t i = 0;
    for (auto _ : state) {
        const Sweep& s = house.sweeps[i++ % house.sweeps.size()];
        auto hit = sweep(house.physics(), s);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["ns_per_sweep"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SweepOurs(benchmark::State& state) {
    Sweeps(state, [](PhysicsSystem& p, const Sweep& s) { return p.SweepCapsule(s.a, s.b, kRadius, s.dir, s.distance); });
}
BENCHMARK(BM_SweepOurs);

void BM_SweepRawBullet(benchmark::State& state) {
    Sweeps(state, [](PhysicsSystem& p, const Sweep& s) {
        return RawBulletSweep(p, s.a, s.b, kRadius, s.dir, s.distance, kDefaultRaycastLayers, nullptr);
    });
}
BENCHMARK(BM_SweepRawBullet);

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    dh::bench::Initialize(argc, argv);
    dh::PrintAgreement(dh::TheHouse());
    dh::bench::RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("ours / Bullet's convex cast, ns per sweep", "BM_SweepOurs", "BM_SweepRawBullet");
    benchmark::Shutdown();
    return 0;
}
