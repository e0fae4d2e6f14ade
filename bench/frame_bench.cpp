// One engine frame over many components and routines, next to the floor: a plain loop of direct
// virtual calls over the same objects, at 1k, 10k and 100k components. Figures are ns per component
// per frame; the ratios printed at the end are medians over interleaved repetitions.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"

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

constexpr int kRoutines = 10000;

std::vector<Spinner*> Populate(Engine& e, int count) {
    std::vector<Spinner*> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(&e.CreateObject("s" + std::to_string(i)).AddComponent<Spinner>());
    e.Frame(1.0 / 60.0);  // second phases, update list built
    return out;
}

void PerComponent(benchmark::State& state, const char* name, int count) {
    state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameUpdates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine e;
    e.SetPhysics(nullptr);
    auto spinners = Populate(e, count);
    for (auto _ : state) e.Frame(1.0 / 60.0);
    PerComponent(state, "ns_per_component", count);
    benchmark::DoNotOptimize(spinners.front()->turns);
}
BENCHMARK(BM_FrameUpdates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FloorVirtualCalls(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine e;
    e.SetPhysics(nullptr);
    auto spinners = Populate(e, count);
    std::vector<Component*> all(spinners.begin(), spinners.end());
    for (auto _ : state) {
        for (Component* c : all) c->Update();
        benchmark::ClobberMemory();
    }
    PerComponent(state, "ns_per_component", count);
}
BENCHMARK(BM_FloorVirtualCalls)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Routines that wait: the frame checks each one's wait and resumes none.
void BM_FrameWaitingRoutines(benchmark::State& state) {
    Engine e;
    e.SetPhysics(nullptr);
    auto& holder = e.CreateObject("holder");
    for (int i = 0; i < kRoutines; ++i) holder.CreateChild("r" + std::to_string(i)).AddComponent<Sleeper>().StartRoutine("Sleep");
    e.Frame(1.0 / 60.0);
    for (auto _ : state) e.Frame(1.0 / 60.0);
    PerComponent(state, "ns_per_routine", kRoutines);
}
BENCHMARK(BM_FrameWaitingRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    dh::bench::Initialize(argc, argv);
    dh::bench::RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"1000", "10000", "100000"}) {
        const std::string label = std::string("frame / floor at ") + n + " components";
        reporter.PrintRatio(label.c_str(), std::string("BM_FrameUpdates/") + n, std::string("BM_FloorVirtualCalls/") + n);
    }
    benchmark::Shutdown();
    return 0;
}
