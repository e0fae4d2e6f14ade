#pragma once
// Where the app's modules (the driver's commands, the window's runs) plug into every run: the run
// set-up hooks. Each module adds its hooks from its registration function (app/commands,
// app/window), called explicitly before the first run.

#include <functional>
#include <vector>

namespace dh {

class Engine;
struct Options;

// Called for every run (window, autoplay, script) once the engine has its content folder,
// scenes, seed, preferences and field overrides, before the first scene is built: the place to
// apply --asset, --ads and --ads-set (Options::assets, adsFile, adsSets). Hooks run in
// registration order; one that throws std::runtime_error stops the run with exit status 2.
using RunSetup = std::function<void(Engine&, const Options&)>;

inline std::vector<RunSetup>& RunSetupHooks() {
    static std::vector<RunSetup> hooks;
    return hooks;
}
inline bool RegisterRunSetup(RunSetup hook) {
    RunSetupHooks().push_back(std::move(hook));
    return true;
}

}  // namespace dh
