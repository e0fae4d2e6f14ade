// What a scene load costs: building a scene of 10k, 100k and 1M objects from its parsed file
// (pass 1 to 3, nothing placed), the same placed and then replaced, a million children of one
// object, one animator of up to 200k parameters, the shipped gameplay scene built from its kept
// parse, and a level switch of it (the file kept between loads, the level's objects built, placed
// and started, one frame run). Figures are ns per object, or ms per build or switch; repetitions
// are interleaved.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/game_classes.h"
#include "app/runner.h"
#include "bench_support.h"
#include "engine/frontend_api/audio_mix.h"
#include "engine/scene_loader.h"
#include "platform/engine.h"

namespace dh {
namespace {

// {"objects": [{"name": "o0", "position": [0, 1, 0]}, ...]}, or all of them under one root.
const Json& FlatScene(int count, bool underOneRoot) {
    static std::map<std::pair<int, bool>, Json> made;
    Json& j = made[{count, underOneRoot}];
    if (!j.is_null()) return j;
    Json objects = Json::array();
    for (int i = 0; i < count; ++i)
        objects.push_back({{"name", "o" + std::to_string(i)}, {"position", {0, 1, 0}}});
    if (underOneRoot) objects = Json::array({{{"name", "root"}, {"children", std::move(objects)}}});
    j = {{"objects", std::move(objects)}};
    return j;
}

void PerObject(benchmark::State& state, int count) {
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Passes 1 to 3 of `scene` once per iteration.
void StageRepeatedly(benchmark::State& state, const Json& scene) {
    Engine e;
    for (auto _ : state) {
        StagedScene staged;
        BuildSceneFromJson(e, scene, "bench", "", staged);
        benchmark::DoNotOptimize(staged.roots.data());
    }
}

// Passes 1 to 3 of a scene of `count` objects, all roots or all children of one root.
void BuildFlat(benchmark::State& state, bool underOneRoot) {
    const int count = static_cast<int>(state.range(0));
    const Json& scene = FlatScene(count, underOneRoot);
    StageRepeatedly(state, scene);
    PerObject(state, count);
}

void BM_BuildRoots(benchmark::State& state) { BuildFlat(state, false); }
BENCHMARK(BM_BuildRoots)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BuildChildrenOfOne(benchmark::State& state) { BuildFlat(state, true); }
BENCHMARK(BM_BuildChildrenOfOne)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Built, placed as the scene (first phases), replaced by an empty scene at the end of a frame.
void BM_LoadPlaceReplace(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Json& scene = FlatScene(count, false);
    Engine e;
    e.RegisterScene("big", [&scene](Engine& en, StagedScene& out) { BuildSceneFromJson(en, scene, "big", "", out); });
    e.RegisterScene("empty", [](Engine&, StagedScene&) {});
    for (auto _ : state) {
        e.StartWith("big");
        e.LoadScene("empty");
        e.Frame(1.0 / 60.0);
    }
    PerObject(state, count);
}
BENCHMARK(BM_LoadPlaceReplace)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One animator declaring `count` parameters, a clip driven by the last one: built and checked
// as a scene file is (passes 1 to 3). Figures are ns per parameter.
void BM_AnimatorParameters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Json parameters = Json::array();
    for (int i = 0; i < count; ++i) parameters.push_back({{"name", "p" + std::to_string(i)}});
    const Json clips = Json::array({{{"name", "Last"}, {"param", "p" + std::to_string(count - 1)}, {"length", 1}}});
    const Json scene = {
        {"objects",
         Json::array({{{"name", "Rig"},
                       {"components",
                        Json::array({{{"type", "Animator"},
                                      {"fields", {{"parameters", std::move(parameters)}, {"clips", clips}}}}})}}})}};
    StageRepeatedly(state, scene);
    PerObject(state, count);
    state.counters["ns_per_parameter"] = state.counters["ns_per_object"];
    state.counters.erase("ns_per_object");
}
BENCHMARK(BM_AnimatorParameters)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The shipped gameplay scene loading over itself at a level, as the next-level button does (the
// loading screen between is a scene of a few objects).
void BM_LevelSwitch(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::vector<std::string> args = {"--scene", "GamePlay", "--pref", "level=" + std::to_string(level),
                                           "--pref", "levelUnlock=" + std::to_string(level)};
    RegisterGameClasses();
    Options options = ParseOptions(args);
    options.contentDir = DH_CONTENT_DIR;
    Session session(options, RunKind::Script);
    session.Start();
    Engine& e = session.engine();
    e.Frame(1.0 / 60.0);
    for (auto _ : state) {
        e.LoadScene("GamePlay");
        e.Frame(1.0 / 60.0);  // the switch at its end
        e.Frame(1.0 / 60.0);  // second phases
    }
    if (e.activeScene() != "GamePlay") state.SkipWithError("the gameplay scene did not load");
}
BENCHMARK(BM_LevelSwitch)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond);

// The shipped gameplay scene built as a level switch builds it (the file kept between loads, all
// fifteen levels staged with their fields set and checked), or read and parsed first as a scene
// file met for the first time is; nothing placed. Figures are ms per build.
void GamePlayBuild(benchmark::State& state, bool keptParse) {
    RegisterGameClasses();
    Options options = ParseOptions({"--scene", "GamePlay"});
    options.contentDir = DH_CONTENT_DIR;
    Session session(options, RunKind::Script);
    Engine& e = session.engine();
    const std::string path = DH_CONTENT_DIR "/scenes/GamePlay.json";
    const SceneBuilder kept = SceneFileBuilder(path);
    std::size_t roots = 0;
    for (auto _ : state) {
        StagedScene staged;
        if (keptParse)
            kept(e, staged);
        else
            BuildSceneFromFile(e, path, staged);
        roots = staged.roots.size();
    }
    benchmark::DoNotOptimize(roots);
}
void BM_GamePlayBuild(benchmark::State& state) { GamePlayBuild(state, true); }
BENCHMARK(BM_GamePlayBuild)->Unit(benchmark::kMillisecond);
void BM_GamePlayParseAndBuild(benchmark::State& state) { GamePlayBuild(state, false); }
BENCHMARK(BM_GamePlayParseAndBuild)->Unit(benchmark::kMillisecond);

// Start-up: the clip lengths of the shipped sounds read from the wave headers, as the game reads
// them, beside the same lengths taken from fully decoded clips. Figures are ms per folder.
void ClipLengths(benchmark::State& state, bool decode) {
    const std::string dir = DH_CONTENT_DIR "/audio";
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".wav") files.push_back(f.path().string());
    Engine e;
    for (auto _ : state) {
        if (!decode) {
            benchmark::DoNotOptimize(RegisterClipLengths(e.audio(), dir));
            continue;
        }
        double total = 0.0;
        for (const std::string& f : files)
            if (const auto clip = LoadWav(f)) total += clip->seconds();
        benchmark::DoNotOptimize(total);
    }
}
void BM_ClipLengthsFromHeaders(benchmark::State& state) { ClipLengths(state, false); }
BENCHMARK(BM_ClipLengthsFromHeaders)->Unit(benchmark::kMillisecond);
void BM_ClipLengthsDecoded(benchmark::State& state) { ClipLengths(state, true); }
BENCHMARK(BM_ClipLengthsDecoded)->Unit(benchmark::kMillisecond);

// Start-up of a script run: content found, clip lengths, a new preference store in a run folder of
// its own, scenes registered, set-up hooks run; no scene built. Figures are ms per start-up.
void BM_SessionSetup(benchmark::State& state) {
    RegisterGameClasses();
    Options options = ParseOptions({"--scene", "GamePlay"});
    options.contentDir = DH_CONTENT_DIR;
    for (auto _ : state) {
        Session session(options, RunKind::Script);
        benchmark::DoNotOptimize(&session.engine());
    }
}
BENCHMARK(BM_SessionSetup)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dh

int main(int argc, char** argv) {
    dh::bench::Initialize(argc, argv, 3);
    dh::bench::RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double r = reporter.MedianRatio("BM_GamePlayBuild", "BM_GamePlayParseAndBuild"); r > 0)
        std::printf("gameplay scene built from its kept parse: %.2fx the time of reading and parsing it first\n", r);
    if (const double r = reporter.MedianRatio("BM_ClipLengthsFromHeaders", "BM_ClipLengthsDecoded"); r > 0)
        std::printf("clip lengths from the wave headers: %.2fx the time of decoding the clips\n", r);
    benchmark::Shutdown();
    return 0;
}
