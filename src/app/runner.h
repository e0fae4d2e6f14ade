#pragma once
// Setting up a run of the game around one Engine, and main()'s choice between the window, the
// headless autoplay and the script driver.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/options.h"
#include "app/run_folder.h"
#include "platform/engine.h"

namespace dh {

// A run that cannot start (no content, an unknown start scene, an unwritable --log): main()
// prints it and exits 2.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RunKind {
    Window,    // a player's run: the real preference store
    Autoplay,  // headless, no script, --seconds given: the real preference store too
    Tour,      // headless, no script: plays the levels; a fresh store unless --prefs names one
    Script,    // a fresh store in a temporary file unless --prefs names one
};

// The scene that starts a run unless --scene names another.
inline constexpr const char* kFirstScene = "Splash";
// A scene whose roots are placed before the start scene in every run: the objects that live for
// the whole run, which mark themselves DontDestroyOnLoad in their Awake.
inline constexpr const char* kPersistentScene = "Persistent";
// Where a content folder keeps the level walkthroughs that the tour plays (levelNN.script) and the
// way from the splash screen into the first level (autoplay.script).
inline constexpr const char* kWalkthroughFolder = "walkthroughs";

// The content folder of a run, the first of: --content DIR; $DUSKHOUSE_CONTENT; then, found from
// the executable's own folder, `content` beside it (the build folder links the source tree's
// content there), `../share/duskhouse/content` (an installed game) and `../content` (a build
// folder inside the source tree). A found folder counts when it has a `scenes` folder; an
// explicit --content or $DUSKHOUSE_CONTENT only needs to exist. Throws SetupError when none does.
std::string ResolveContentDir(const Options& options);

// Everything around the Engine of one run, set up in this order: log sinks (standard error and
// --log FILE, the engine log alone), content folder, seed, preference store, each --pref written
// and committed, --field overrides, the content scenes, the run-setup hooks (app_hooks.h).
// Nothing of a scene is built until Start().
class Session {
public:
    // Throws SetupError.
    Session(const Options& options, RunKind kind);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Engine& engine() { return *engine_; }
    const Options& options() const { return options_; }
    const std::string& contentDir() const { return contentDir_; }
    const std::string& startScene() const { return startScene_; }
    // The preference file in use ("" for a memory store); a temporary one for script runs.
    const std::string& prefsPath() const { return prefsPath_; }

    // Places the "Persistent" scene when the content has one, then loads the start scene (its
    // first phase runs in this call; its second at the start of the first frame). Throws
    // SetupError when the start scene cannot be built (a faulty file).
    void Start();

private:
    // Declared ahead of the engine so that they outlive it (the store writes through the log,
    // the log through the file), also when the constructor throws half-way.
    struct LogFile {
        std::FILE* file = nullptr;
        ~LogFile();
    };
    const Options& options_;
    std::unique_ptr<RunFolder> runFolder_;
    LogFile logFile_;
    std::unique_ptr<Engine> engine_;
    std::string contentDir_;
    std::string startScene_;
    std::string prefsPath_;
};

// Runs the started session headless for --seconds of frame time (or until the game quits) and
// prints the scene it ended in to `out`. Returns 0.
int RunAutoplay(Session& session, std::FILE* out);

// The headless autoplay without --seconds: from the splash screen through the menus into level 1,
// then every level in turn by its walkthrough, on to the next level by the level-complete panel's
// next button, as a player would. Prints a line per level to `out`; returns 0 when every level was
// played through, 1 at the first walkthrough that did not hold (its line is printed), 2 when the
// content has no walkthroughs.
int RunTour(Session& session, std::FILE* out);

// True when DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER is set.
bool HasDisplay();

// The window's runs (app/window/window_main.h), or null in a build without the window.
using WindowRuns = int (*)(const Options&);

// main()'s body. `window` runs the game when a display is there (DISPLAY, WAYLAND_DISPLAY or
// SDL_VIDEODRIVER), --headless was not given, and the run is not a script that stays headless (a
// script opens the window only with --window, --screenshot or --bench-frames).
int AppMain(int argc, char** argv, WindowRuns window);

}  // namespace dh
