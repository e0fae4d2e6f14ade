// What a figure costs the window each frame it shows: posing the skeleton from a clip and skinning
// the mesh on the CPU into a reused model, for the villain (the biggest mesh) walking and in the
// blend into a run. The vertex count is printed with the timings.

#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/meshgen.h"
#include "engine/meshgen_figure.h"

namespace dh::meshgen {
namespace {

std::size_t Vertices(const Model& m) {
    std::size_t n = 0;
    for (const Part& p : m.parts) n += p.vertices.size();
    return n;
}

void BM_SkinWalkingVillain(benchmark::State& state) {
    Model out;
    float t = 0.0f;
    for (auto _ : state) {
        SkinFigure(FigureKind::Villain, 2.35f, Vec4(0.45f, 0.1f, 0.1f, 1.0f), PoseOf(Motion::Walk, t, 1.0f), out);
        benchmark::DoNotOptimize(out.parts.data());
        t += 1.0f / 60.0f;
    }
    state.counters["vertices"] = static_cast<double>(Vertices(out));
}
BENCHMARK(BM_SkinWalkingVillain);

void BM_SkinBlendingIntoARun(benchmark::State& state) {
    Model out;
    float t = 0.0f;
    for (auto _ : state) {
        const Pose pose = Blend(PoseOf(Motion::Walk, 0.4f, 1.0f), PoseOf(Motion::Run, t, 0.6f), 0.5f);
        SkinFigure(FigureKind::Villain, 2.35f, Vec4(0.45f, 0.1f, 0.1f, 1.0f), pose, out);
        benchmark::DoNotOptimize(out.parts.data());
        t += 1.0f / 60.0f;
    }
}
BENCHMARK(BM_SkinBlendingIntoARun);

}  // namespace
}  // namespace dh::meshgen

BENCHMARK_MAIN();
