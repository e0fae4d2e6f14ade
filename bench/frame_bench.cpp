// One engine frame over many components and routines, next to the floor: a plain loop of direct
// virtual calls over the same objects. Figures are ns per component per frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine.h"

namespace dh {

class Spinner : public Component {
public:
    int32_t turns = 0;
    void Update() override { ++turns; }
};

// Routines only: a class without Update is not in the per-frame pass.
class Sleeper : public Component {
public:
    Routine Sleep() {
        for (;;) co_await Wait(1e9);
    }
};

DH_SELF_REGISTERED_COMPONENT(Sleeper) { c.Routine("Sleep", &Sleeper::Sleep); }

DH_SELF_REGISTERED_COMPONENT(Spinner) {
    c.Field("turns", &Spinner::turns);
}

namespace {

constexpr int kCount = 10000;

std::vector<Spinner*> Populate(Engine& e) {
    std::vector<Spinner*> out;
    out.reserve(kCount);
    for (int i = 0; i < kCount; ++i) out.push_back(&e.CreateObject("s" + std::to_string(i)).AddComponent<Spinner>());
    e.Frame(1.0 / 60.0);  // second phases, update list built
    return out;
}

void BM_FrameUpdates(benchmark::State& state) {
    Engine e;
    e.SetPhysics(nullptr);
    auto spinners = Populate(e);
    for (auto _ : state) e.Frame(1.0 / 60.0);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(spinners.front()->turns);
}
BENCHMARK(BM_FrameUpdates)->Unit(benchmark::kMicrosecond);

void BM_FloorVirtualCalls(benchmark::State& state) {
    Engine e;
    e.SetPhysics(nullptr);
    auto spinners = Populate(e);
    std::vector<Component*> all(spinners.begin(), spinners.end());
    for (auto _ : state) {
        for (Component* c : all) c->Update();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FloorVirtualCalls)->Unit(benchmark::kMicrosecond);

// Routines that wait: the frame checks each one's wait and resumes none.
void BM_FrameWaitingRoutines(benchmark::State& state) {
    Engine e;
    e.SetPhysics(nullptr);
    auto& holder = e.CreateObject("holder");
    for (int i = 0; i < kCount; ++i) holder.CreateChild("r" + std::to_string(i)).AddComponent<Sleeper>().StartRoutine("Sleep");
    e.Frame(1.0 / 60.0);
    for (auto _ : state) e.Frame(1.0 / 60.0);
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWaitingRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dh

BENCHMARK_MAIN();
