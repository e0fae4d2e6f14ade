// The physics' fixed step on a level-sized world: a floor of rooms, walls and furniture, trigger
// zones of every size (rooms, doorways, pickups), a walking player's capsule, two patrolling
// villains and doors that swing, all moved every step as the game moves them. Reports the time
// of one step (the colliders read again, the trigger contacts found and compared); with
// interleaved repetitions by default.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/engine.h"

namespace dh {
namespace {

struct Level {
    Engine engine;
    std::vector<Transform*> walkers;  // the player and the villains, walking circles
    std::vector<Transform*> doors;
    int step = 0;

    explicit Level(int zones) {
        Random& rnd = engine.random();
        Box("floor", {0, -0.5f, 0}, 0.0f, {60, 1, 60});
        for (int i = 0; i < 120; ++i)
            Box("wall" + std::to_string(i), {rnd.Range(-28.0f, 28.0f), 1.5f, rnd.Range(-28.0f, 28.0f)},
                rnd.Range(0.0f, 360.0f), {rnd.Range(2.0f, 8.0f), 3.0f, 0.2f});
        for (int i = 0; i < 200; ++i)
            Box("thing" + std::to_string(i), {rnd.Range(-28.0f, 28.0f), 0.3f, rnd.Range(-28.0f, 28.0f)},
                rnd.Range(0.0f, 360.0f), {rnd.Range(0.3f, 2.0f), rnd.Range(0.2f, 1.2f), rnd.Range(0.3f, 2.0f)});
        for (int i = 0; i < zones; ++i)
            Box("zone" + std::to_string(i), {rnd.Range(-28.0f, 28.0f), 1.0f, rnd.Range(-28.0f, 28.0f)}, 0.0f,
                Vec3(rnd.Range(0.5f, 6.0f), 2.0f, rnd.Range(0.5f, 6.0f)))
                .isTrigger = true;
        for (int i = 0; i < 8; ++i) {
            BoxCollider& door = Box("door" + std::to_string(i), {rnd.Range(-28.0f, 28.0f), 1.0f, rnd.Range(-28.0f, 28.0f)},
                                    0.0f, {1.0f, 2.0f, 0.1f});
            door.isKinematic = true;
            doors.push_back(&door.transform());
        }
        for (int i = 0; i < 3; ++i) {
            GameObject& o = engine.CreateObject(i == 0 ? "player" : "villain" + std::to_string(i));
            auto& body = o.AddComponent<CapsuleCollider>();
            body.radius = i == 0 ? 0.3f : 0.4f;
            body.height = 1.8f;
            body.center = {0, 0.9f, 0};
            body.isKinematic = true;
            walkers.push_back(&o.transform());
        }
        Step();
    }

    BoxCollider& Box(const std::string& name, Vec3 at, float yawDegrees, Vec3 size) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        o.transform().SetRotation(QuatFromEulerDegrees({0.0f, yawDegrees, 0.0f}));
        auto& b = o.AddComponent<BoxCollider>();
        b.size = size;
        return b;
    }

    void Step() {
        const float t = static_cast<float>(step++) / 60.0f;
        PhysicsSystem& physics = *engine.physics();
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            const float r = 5.0f + 7.0f * static_cast<float>(i), a = t * 0.3f + static_cast<float>(i);
            physics.MovePosition(*walkers[i], {r * std::cos(a), 0.0f, r * std::sin(a)});
        }
        for (Transform* door : doors) physics.MoveRotation(*door, QuatFromEulerDegrees({0.0f, 40.0f * std::sin(t), 0.0f}));
        physics.Step(1.0 / 60.0);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    static std::unique_ptr<Level> levels[2];
    const int zones = static_cast<int>(state.range(0));
    std::unique_ptr<Level>& level = levels[zones > 50];
    if (!level) level = std::make_unique<Level>(zones);
    for (auto _ : state) level->Step();
    state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)->Arg(20)->Arg(200);

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    dh::bench::Initialize(argc, argv);
    dh::bench::RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
