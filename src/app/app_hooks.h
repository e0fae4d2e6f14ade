#pragma once
// Where other modules plug into the application: the desktop window and the run set-up.
//
// Header-only on purpose: a module registers from a static initialiser of its own archive, and
// the archives are linked in an order where a call into dh_app might not resolve. Function-local
// statics in inline functions give one table for the whole program with no link dependency.

#include <functional>
#include <vector>

namespace dh {

class Engine;
struct Options;

// The desktop front end: runs the game in a window and returns the exit status. main() calls it
// when one is registered, a display is there (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), --headless
// was not given, and the run is not a script that stays headless (a script opens the window only
// with --window, --screenshot or --bench-frames).
using DesktopMain = int (*)(const Options&);

inline DesktopMain& DesktopMainSlot() {
    static DesktopMain slot = nullptr;
    return slot;
}
inline bool RegisterDesktopMain(DesktopMain main) {
    DesktopMainSlot() = main;
    return true;
}
inline DesktopMain GetDesktopMain() {
    return DesktopMainSlot();
}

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
