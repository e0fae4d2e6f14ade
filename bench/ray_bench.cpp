// Ray casts through our physics against Bullet's own ray test on the same world: 2,000 colliders
// made as scene objects with collider components (so the world is set up exactly as the engine
// sets it up), the same rays, side by side in one run. Prints the ratio at the end. On a busy
// machine interleave repeated runs:
//   ray_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
//             --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// A level-sized yard: mostly boxes (walls, furniture, crates), some spheres and capsules.
struct Yard {
    Engine engine;
    std::vector<Ray> rays;

    Yard() {
        Random& rnd = engine.random();
        for (int i = 0; i < kColliders; ++i) {
            GameObject& o = engine.CreateObject("c" + std::to_string(i));
            o.transform().SetPosition(
                {rnd.Range(-50.0f, 50.0f), rnd.Range(0.0f, 3.0f), rnd.Range(-50.0f, 50.0f)});
            if (i % 2 == 0)
                o.transform().SetRotation(QuatFromEulerDegrees({0.0f, rnd.Range(0.0f, 360.0f), 0.0f}));
            if (i % 20 == 0) {
                o.AddComponent<SphereCollider>().radius = rnd.Range(0.2f, 1.0f);
            } else if (i % 20 == 1) {
                auto& c = o.AddComponent<CapsuleCollider>();
                c.radius = rnd.Range(0.2f, 0.6f);
                c.height = rnd.Range(1.2f, 2.0f);
                c.isKinematic = true;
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
};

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

// Keeps each run's time per iteration so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark; the default unit is ns.
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                single[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double NsPerRay(const std::string& name) const {
        if (auto it = median.find(name); it != median.end()) return it->second;
        auto it = single.find(name);
        return it != single.end() ? it->second : 0.0;
    }
    std::map<std::string, double> median, single;
};

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    dh::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.NsPerRay("BM_RaycastOurs"), raw = reporter.NsPerRay("BM_RaycastRawBullet");
    if (ours > 0.0 && raw > 0.0)
        std::printf("ratio ours/raw Bullet: %.3f (%.0f ns vs %.0f ns per ray)\n", ours / raw, ours, raw);
    benchmark::Shutdown();
    return 0;
}
