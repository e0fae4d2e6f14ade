#include "app/runner.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#include <system_error>

#include "app/commands/commands.h"
#include "app/frame_loop.h"
#include "app/game_classes.h"
#include "engine/engine_classes.h"
#include "app/app_hooks.h"
#include "app/script.h"
#include "engine/frontend_api/audio_mix.h"
#include "engine/prefs_store.h"
#include "engine/scene_loader.h"

namespace dh {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreadable path count as "not a folder" instead of
// throwing.
bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Follows the link that Linux keeps to the running program; an empty result tells the caller to
// skip the search beside it.
std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string Canonical(const fs::path& p) {
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.string() : c.string();
}

// ": <the first error line written since line `from`>", or "" when there is none.
std::string LoggedReason(const Log& log, std::size_t from) {
    const auto& lines = log.Lines();
    for (std::size_t i = from > log.Dropped() ? from - log.Dropped() : 0; i < lines.size(); ++i)
        if (lines[i].rfind("error: ", 0) == 0) return ": " + lines[i].substr(7);
    return "";
}

}  // namespace

std::string ResolveContentDir(const Options& options) {
    if (options.contentDir) {
        if (!IsDir(*options.contentDir))
            throw SetupError("--content " + *options.contentDir + ": no such folder");
        return *options.contentDir;
    }
    if (const char* env = std::getenv("DUSKHOUSE_CONTENT"); env && *env) {
        if (!IsDir(env)) throw SetupError(std::string("DUSKHOUSE_CONTENT=") + env + ": no such folder");
        return env;
    }
    if (const std::string exe = ExecutableDir(); !exe.empty()) {
        for (const char* relative : {"content", "../share/duskhouse/content", "../content"}) {
            const fs::path candidate = fs::path(exe) / relative;
            if (IsDir(candidate / "scenes")) return Canonical(candidate);
        }
    }
    throw SetupError("no content folder found: give --content DIR or set DUSKHOUSE_CONTENT");
}

Session::Session(const Options& options, RunKind kind)
    : options_(options), engine_(std::make_unique<Engine>()) {
    RegisterGameClasses();
    Engine& e = *engine_;
    // The autoplay's own lines tell how the tour goes; its engine log (tens of thousands of lines
    // over fifteen levels) goes only to --log FILE.
    if (kind != RunKind::Tour)
        e.log().AddSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (options.logFile) {
        logFile_.file = std::fopen(options.logFile->c_str(), "wb");
        if (!logFile_.file) throw SetupError("--log " + *options.logFile + ": cannot write the file");
        // Flushed line by line: the file is whole even when a run is killed.
        e.log().AddSink([f = logFile_.file](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fputc('\n', f);
            std::fflush(f);
        });
    }

    contentDir_ = ResolveContentDir(options);
    e.SetContentDir(contentDir_);
    // A sound played once stops when its clip ends, in every run, headless or not.
    RegisterClipLengths(e.audio(), (fs::path(contentDir_) / "audio").string(), &e.log());
    e.random().Seed(options.seed);

    if ((kind == RunKind::Script || kind == RunKind::Tour) && !options.prefsPath) {
        try {
            runFolder_ = std::make_unique<RunFolder>();
        } catch (const std::runtime_error& ex) {
            throw SetupError(ex.what());
        }
        prefsPath_ = (fs::path(runFolder_->path()) / "prefs.db").string();
    } else {
        prefsPath_ = ResolvePrefsPath(options.prefsPath);
    }
    e.SetPrefs(OpenSqlitePrefStore(prefsPath_, e.log()));
    // The tour plays a new game from the splash screen: the walkthroughs meet the menus of a
    // first start. A store with a game in it already would take them elsewhere.
    if (kind == RunKind::Tour && options.prefsPath && !e.prefs().Keys().empty())
        throw SetupError("--prefs " + prefsPath_ +
                         ": the autoplay plays a new game and needs a store without one (this one has " +
                         std::to_string(e.prefs().Keys().size()) +
                         " key(s)); name a new file or leave --prefs out for a store of its own");
    for (const PrefOption& p : options.prefs) e.prefs().SetInt(p.key, p.value);
    if (!options.prefs.empty()) e.prefs().Commit();

    for (const FieldOption& f : options.fields) e.AddFieldOverride(f.cls, f.field, f.value);

    try {
        RegisterContentScenes(e, (fs::path(contentDir_) / "scenes").string());
    } catch (const std::exception& ex) {
        throw SetupError(ex.what());
    }
    commands::RegisterAll();
    for (const RunSetup& hook : RunSetupHooks()) {
        try {
            hook(e, options);
        } catch (const std::runtime_error& ex) {
            throw SetupError(ex.what());
        }
    }

    startScene_ = options.scene.value_or(kFirstScene);
    if (!e.HasScene(startScene_))
        throw SetupError("no scene named " + startScene_ + " in " +
                         (fs::path(contentDir_) / "scenes").string());
}

// Being a member with its own destructor, the file is closed even when the Session constructor
// throws halfway, a case in which Session's destructor does not run.
Session::LogFile::~LogFile() {
    if (file) std::fclose(file);
}

void Session::Start() {
    const auto started = std::chrono::steady_clock::now();
    Engine& e = *engine_;
    // The engine logs why a scene was not loaded; the refusal repeats it, as a tour's engine log
    // goes only to --log. A run without the objects of the whole run, or without its first scene,
    // has nothing to play or test.
    const std::size_t logAt = e.log().Written();
    if (startScene_ != kPersistentScene && e.HasScene(kPersistentScene) && !e.LoadAdditive(kPersistentScene))
        throw SetupError("the scene " + std::string(kPersistentScene) + " could not be loaded" +
                         LoggedReason(e.log(), logAt));
    e.StartWith(startScene_);
    if (e.activeScene() != startScene_)
        throw SetupError("the start scene " + startScene_ + " could not be loaded" + LoggedReason(e.log(), logAt));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    char line[200];
    std::snprintf(line, sizeof line, "start scene %s built and placed in %.2f ms", startScene_.c_str(),
                  took.count());
    PerfLine(line);
}

int RunAutoplay(Session& session, std::FILE* out) {
    Engine& e = session.engine();
    const Options& o = session.options();
    const double seconds = o.seconds.value_or(0.0);
    const long long frames = seconds > 0 ? static_cast<long long>(std::ceil(seconds / o.fixedDt - 1e-7)) : 0;
    long long ran = 0;
    HeadlessFrontEnd headless(o.fixedDt);
    while (ran < frames && !e.app().quitRequested()) {
        ++ran;
        if (!RunFrame(e, headless)) break;
    }
    const std::string& scene = e.activeScene();
    std::fprintf(out, "autoplay: ended in scene %s after %lld frames (%.2f s)%s\n",
                 scene.empty() ? "(none)" : scene.c_str(), ran, static_cast<double>(ran) * o.fixedDt,
                 e.app().quitRequested() ? ", the game quit" : "");
    return 0;
}

namespace {

// Between two levels: wait for the level-complete panel, press next, ride the loading screen.
constexpr const char* kNextLevel =
    "until active @GameManager.nextButton within 20\n"
    "button @GameManager.nextButton\n"
    "until scene LoadingScene within 5\n"
    "until scene GamePlay within 20\n";

// Each segment gets a new Driver on the same session, so the next script carries on from the game
// state the last one left.
int RunSegment(Session& session, script::Script script, std::FILE* out) {
    script::Driver driver(session.engine(), session.options(), std::move(script),
                          [out](const std::string& line) { std::fprintf(out, "autoplay: %s\n", line.c_str()); });
    driver.MarkLog();
    return driver.Run();
}

}  // namespace

// Plays the prelude, then each level with kNextLevel in between. It returns 1 when a segment
// fails, and 2 when the walkthroughs are absent or one cannot be parsed.
int RunTour(Session& session, std::FILE* out) {
    const fs::path folder = fs::path(session.contentDir()) / kWalkthroughFolder;
    const fs::path prelude = folder / "autoplay.script";
    std::vector<std::pair<int, fs::path>> levels;
    // The levels follow one another from level 1: the tour ends before the first without a walkthrough.
    for (int n = 1; n <= 99; ++n) {
        char name[32];
        // Two digits with a leading zero give level01.script to level99.script. With files 01, 02
        // and 04 the tour has two levels.
        std::snprintf(name, sizeof name, "level%02d.script", n);
        if (!fs::is_regular_file(folder / name)) break;
        levels.emplace_back(n, folder / name);
    }
    if (!fs::is_regular_file(prelude) || levels.empty()) {
        std::fprintf(out, "autoplay: no walkthroughs in %s\n", folder.string().c_str());
        return 2;
    }
    try {
        // Scripts are read just before they are played, so a syntax error in a later level shows
        // up only after the earlier ones have run.
        if (RunSegment(session, script::ReadScript(prelude.string()), out) != 0) return 1;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const auto& [n, path] = levels[i];
            // Each level plays from the run's seed, as its walkthrough does on its own: the villain's
            // patrol does not depend on how long the levels before it took.
            session.engine().random().Seed(session.options().seed);
            if (RunSegment(session, script::ReadScript(path.string()), out) != 0) return 1;
            std::fprintf(out, "autoplay: level %d played through\n", n);
            // After the last level there is no next one to load, so waiting for it would fail a
            // tour that has succeeded.
            if (i + 1 == levels.size() || session.engine().app().quitRequested()) break;
            if (RunSegment(session, script::ParseScript(kNextLevel, "(next level)"), out) != 0) return 1;
        }
    } catch (const script::ParseError& e) {
        std::fprintf(out, "autoplay: %s\n", e.what());
        return 2;
    }
    const std::string& scene = session.engine().activeScene();
    std::fprintf(out, "autoplay: played %zu level(s), ended in scene %s\n", levels.size(),
                 scene.empty() ? "(none)" : scene.c_str());
    return 0;
}

bool HasDisplay() {
    // SDL_VIDEODRIVER (offscreen, kmsdrm) names a display of its own.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

int AppMain(int argc, char** argv, WindowRuns window) {
    RegisterEngineClasses();  // before the options, which may name a class (--field)
    RegisterGameClasses();
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const OptionsError& e) {
        std::fprintf(stderr, "duskhouse: %s\n%s", e.what(), UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("duskhouse %s\n", DH_VERSION);
        return 0;
    }

    std::optional<script::Script> script;
    if (options.script) {
        try {
            script = script::ReadScript(*options.script);
        } catch (const script::ParseError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }

    // A script runs headless unless it asks for the window (--window, or --screenshot of its end).
    const bool wantsWindow = !options.script || options.window || options.screenshot || options.benchFrames;
    if (wantsWindow && !options.headless && HasDisplay()) {
        if (window) return window(options);
        std::fprintf(stderr, "duskhouse: this build has no window; running %s headless\n",
                     options.script ? "the script" : "the autoplay");
    }
    if (options.screenshot) std::fprintf(stderr, "duskhouse: --screenshot needs the window; ignored\n");

    try {
        const RunKind kind = script ? RunKind::Script : options.seconds ? RunKind::Autoplay : RunKind::Tour;
        Session session(options, kind);
        session.Start();
        if (script) {
            script::Driver driver(session.engine(), options, std::move(*script));
            return driver.Run();
        }
        if (kind == RunKind::Tour) return RunTour(session, stdout);
        return RunAutoplay(session, stdout);
    } catch (const SetupError& e) {
        std::fprintf(stderr, "duskhouse: %s\n", e.what());
        return 2;
    }
}

}  // namespace dh
