// The runs that show the game in the desktop window: the player's game, a script run shown in
// the window, the first-frame screenshot and the frame-rate bench. Each is the one frame loop
// (app/frame_loop.h) over a window front end.

#include "app/window/window_main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/app_hooks.h"
#include "app/frame_loop.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/script_ext.h"
#include "desktop/bench_house.h"
#include "desktop/game_window.h"
#include "app/window/gallery.h"
#include "desktop/scene_renderer.h"
#include "platform/prefs.h"
#include "platform/render.h"

namespace dh {

namespace {

// Frames longer than this (a stall, a breakpoint, a dragged window) count as this long, so the
// game never jumps ahead by seconds at once.
constexpr double kLongestFrame = 0.1;

bool OpenFor(GameWindow& window, const Session& session, bool vsync) {
    WindowSettings ws;
    ws.contentDir = session.contentDir();
    ws.vsync = vsync;
    if (session.options().windowSize) {
        ws.width = session.options().windowSize->width;
        ws.height = session.options().windowSize->height;
    }
    std::string error;
    if (window.Open(ws, &error)) return true;
    std::fprintf(stderr, "duskhouse: %s\n", error.c_str());
    return false;
}

// Opens the window for the session, puts its engine on show and starts the session's scene.
bool StartInWindow(GameWindow& window, Session& session, bool vsync, bool playerInput) {
    if (!OpenFor(window, session, vsync)) return false;
    window.Attach(session.engine(), playerInput);
    session.Start();
    return true;
}

bool WriteScreenshot(GameWindow& window, const std::string& path) {
    std::string error;
    if (window.Screenshot(path, &error)) {
        std::fprintf(stderr, "window: wrote %s\n", path.c_str());
        return true;
    }
    std::fprintf(stderr, "duskhouse: %s\n", error.c_str());
    return false;
}

// The window as a run's front end. The player's game feeds its input and takes real frame times;
// a script or the bench feed nothing (the script or the bench moves the player) and take the
// fixed step.
class WindowFrontEnd : public FrontEnd {
public:
    WindowFrontEnd(GameWindow& window, Engine& engine, double fixedSeconds, bool realTime)
        : window_(window), engine_(engine), fixedSeconds_(fixedSeconds), realTime_(realTime) {}

    bool BeginFrame() override {
        if (!window_.Pump()) {
            // The window's close button, or SIGTERM (SDL turns both into its quit event): the game
            // quits as its own exit control would.
            engine_.app().Quit();
            return false;
        }
        if (engine_.app().quitRequested()) return false;
        if (realTime_ && window_.minimized()) window_.Rest();
        window_.BeforeFrame();
        return true;
    }
    double FrameSeconds() override {
        const auto now = std::chrono::steady_clock::now();
        const double real = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return realTime_ ? std::min(real, kLongestFrame) : fixedSeconds_;
    }
    void EndFrame() override { window_.Present(); }

private:
    GameWindow& window_;
    Engine& engine_;
    double fixedSeconds_;
    bool realTime_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The player's game: real frame times, vsync, until the window closes or the game quits. With
// --screenshot, the first frame (at the fixed frame time) is written and the run ends.
int PlayInWindow(const Options& given) {
    Options options = given;
    options.playersWindow = true;
    Session session(options, RunKind::Window);
    Engine& engine = session.engine();
    engine.audio().SetRecording(false);  // nobody reads it in the player's game
    GameWindow window;
    const bool shot = options.screenshot.has_value();
    if (!StartInWindow(window, session, !shot, true)) return 1;
    if (shot) {
        // The first frame is drawn into the back buffer and written instead of shown.
        struct FirstFrame final : WindowFrontEnd {
            using WindowFrontEnd::WindowFrontEnd;
            void EndFrame() override {}
        } front(window, engine, options.fixedDt, false);
        const bool ok = RunFrame(engine, front) && WriteScreenshot(window, *options.screenshot);
        window.Detach();
        return ok ? 0 : 1;
    }
    WindowFrontEnd front(window, engine, options.fixedDt, true);
    while (RunFrame(engine, front)) {
    }
    // Frames commit what they write; this keeps anything written since the last one.
    engine.prefs().Commit();
    window.Detach();
    return 0;
}

// A script run with the window showing each frame; `screenshot` commands (and --screenshot at
// the end) write what it shows. The script alone drives the game.
int ScriptInWindow(const Options& options) {
    script::Script parsed;
    try {
        parsed = script::ReadScript(*options.script);
    } catch (const script::ParseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    Session session(options, RunKind::Script);
    GameWindow window;
    if (!StartInWindow(window, session, false, false)) return 1;
    Engine& engine = session.engine();
    window.Present();
    WindowFrontEnd front(window, engine, options.fixedDt, false);
    script::Driver driver(engine, options, std::move(parsed));
    driver.ShowOn(front);
    int status = driver.Run();
    if (options.screenshot && !WriteScreenshot(window, *options.screenshot) && status == 0) status = 1;
    window.Detach();
    return status;
}

// --bench-frames N: N frames of the busiest scene at 1280x720 (or --window-size) as fast as they go, the player
// walking through the bench house, then the frames per second as a perf line.
int Bench(const Options& given) {
    Options options = given;
    if (!options.scene) options.scene = kBenchHouse;
    Session session(options, RunKind::Script);
    GameWindow window;
    if (!StartInWindow(window, session, false, false)) return 1;
    Engine& engine = session.engine();
    GameObject* player = *options.scene == kBenchHouse ? engine.FindWithTag("Player") : nullptr;
    // The bench measures what the window costs, so a frame is drawn even when the player closes it.
    struct EveryFrame final : WindowFrontEnd {
        using WindowFrontEnd::WindowFrontEnd;
        bool BeginFrame() override {
            WindowFrontEnd::BeginFrame();
            return true;
        }
    } front(window, engine, options.fixedDt, false);
    const int64_t frames = *options.benchFrames;
    const int64_t warmUp = std::min<int64_t>(10, frames / 10);
    std::chrono::steady_clock::time_point start;
    std::clock_t cpuStart = 0;
    double drawn = 0.0, hidden = 0.0, calls = 0.0;
    for (int64_t i = 0; i < frames + warmUp; ++i) {
        if (i == warmUp) {
            window.Finish();
            start = std::chrono::steady_clock::now();
            cpuStart = std::clock();
        }
        if (player) {
            Vec3 at, look;
            BenchHouseViewpoint(static_cast<float>(i) / static_cast<float>(frames + warmUp), at, look);
            player->transform().SetPosition(at);
            player->transform().SetRotation(QuatFromEulerDegrees(look));
        }
        RunFrame(engine, front);
        if (i >= warmUp) {
            drawn += window.stats().drawn;
            hidden += window.stats().hidden;
            calls += window.stats().drawCalls;
        }
    }
    window.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Processor time of every thread (the software renderer's too): a busy machine slows the
    // frames per second, less so this.
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const SceneStats& s = window.stats();
    const Options::WindowSize size = options.windowSize.value_or(Options::WindowSize{});
    const auto perFrame = [&](double total) {
        return total / static_cast<double>(std::max<int64_t>(frames, 1));
    };
    char line[384];
    std::snprintf(
        line, sizeof line,
        "bench: scene %s, %d shapes, %d lights, %dx%d: %lld frames in %.2f s, %.1f fps (%.2f ms a frame, "
        "%.1f ms of processor time; a frame draws %.0f shapes in %.0f calls, %.0f hidden behind others)",
        options.scene->c_str(), s.shapes, s.lights, size.width, size.height, static_cast<long long>(frames), seconds,
        static_cast<double>(frames) / seconds, 1000.0 * seconds / static_cast<double>(frames),
        1000.0 * cpu / static_cast<double>(frames), perFrame(drawn), perFrame(calls), perFrame(hidden));
    PerfLine(line);
    window.Detach();
    return 0;
}

// --gallery DIR: the window opened once, each picture taken in a run of its own.
int Gallery(const Options& options) {
    GameWindow window;
    {
        const Session content(options, RunKind::Script);
        if (!OpenFor(window, content, false)) return 1;
    }
    return RunGallery(window, options);
}

void ScreenshotCommand(script::Context& ctx, const script::Command& cmd) {
    GameWindow* window = CurrentWindow();
    if (!window)
        throw script::Failure("a window to take the screenshot in (run with --window)", "a headless run");
    const std::string path = ctx.Text(cmd.args.at(0));
    std::string error;
    if (!window->Screenshot(path, &error)) throw script::Failure("a screenshot written to " + path, error);
    ctx.Say("screenshot " + path);
}

// `tap X Y`: a finger's tap on the window at canvas point (X, Y) of the 1280x720 reference.
void TapCommand(script::Context& ctx, const script::Command& cmd) {
    GameWindow* window = CurrentWindow();
    if (!window) throw script::Failure("a window to tap on (run with --window)", "a headless run");
    const double x = ctx.Number(cmd.args.at(0)), y = ctx.Number(cmd.args.at(1));
    window->Tap({static_cast<float>(x), static_cast<float>(y)});
    ctx.Say("tap " + cmd.args[0].text + " " + cmd.args[1].text);
}

std::string TapSyntax(const std::vector<script::Word>& args) {
    return args.size() == 2 ? "" : "tap takes X and Y, a point of the 1280x720 canvas";
}

GameWindow& WindowFor(const char* what) {
    GameWindow* window = CurrentWindow();
    if (!window)
        throw script::Failure(std::string("a window to ") + what + " (run with --window)", "a headless run");
    return *window;
}

// `window key KEY`: the key pressed on the keyboard, through the window's event queue (down in
// the coming frame, up in the one after); `window click X Y`: a left click at canvas point
// (X, Y), the mouse moved there first. Both reach the game as the player's own input does.
void WindowKeyCommand(script::Context& ctx, const script::Command& cmd) {
    GameWindow& window = WindowFor("press keys in");
    const std::string name = ctx.Text(cmd.args.at(0));
    std::string error;
    if (!window.PressKey(name, &error)) throw script::Failure("a key the window knows", error);
    ctx.Say("window key " + name);
}

void WindowClickCommand(script::Context& ctx, const script::Command& cmd) {
    GameWindow& window = WindowFor("click in");
    const double x = ctx.Number(cmd.args.at(0)), y = ctx.Number(cmd.args.at(1));
    window.Click({static_cast<float>(x), static_cast<float>(y)});
    ctx.Say("window click " + cmd.args[0].text + " " + cmd.args[1].text);
}

// `window press X Y`, `window move X Y`, `window release X Y`: the left button down, the mouse
// moved, the button up at canvas point (X, Y), each on its own, so a drag can span frames.
void WindowMouseCommand(script::Context& ctx, const script::Command& cmd) {
    GameWindow& window = WindowFor("move the mouse in");
    const Vec2 at{static_cast<float>(ctx.Number(cmd.args.at(0))), static_cast<float>(ctx.Number(cmd.args.at(1)))};
    if (cmd.name == "window move")
        window.MouseMove(at);
    else
        window.MouseButton(at, cmd.name == "window press");
    ctx.Say(cmd.name + " " + cmd.args[0].text + " " + cmd.args[1].text);
}

// `expect cursor locked` / `expect cursor free`: whether the window holds the mouse for looking.
script::Check CursorExpectation(script::Context&, const script::Command& cmd) {
    GameWindow& window = WindowFor("hold the cursor");
    const bool wantLocked = cmd.args.at(0).text == "locked";
    const char* found = window.cursorLocked() ? "cursor locked" : "cursor free";
    return {window.cursorLocked() == wantLocked, "cursor " + cmd.args[0].text, found};
}

// `expect controls clear`: no control the player sees lies under a banner on show or off the
// canvas, as the window lays them out now.
script::Check ControlsExpectation(script::Context&, const script::Command&) {
    GameWindow& window = WindowFor("lay out the controls in");
    const std::vector<std::string> under = window.ControlsUnderAds();
    std::string found = "every control clear";
    if (!under.empty()) {
        found.clear();
        for (const std::string& u : under) {
            if (!found.empty()) found += "; ";
            found += u;
        }
    }
    return {under.empty(), "controls clear of the ads", found};
}

std::string OneWord(const std::vector<script::Word>& args, const char* what) {
    return args.size() == 1 ? "" : what;
}

void AddBenchHouse(Engine& engine, const Options&) {
    if (!engine.HasScene(kBenchHouse)) engine.RegisterScene(kBenchHouse, BuildBenchHouse);
}

// --quality and --post: kept in the store, so the choice holds for the runs after this one.
void ApplyQuality(Engine& engine, const Options& options) {
    if (!options.quality && !options.post) return;
    if (options.quality) engine.prefs().SetInt(kRenderQualityPref, *options.quality == "low" ? 0 : 1);
    if (options.post) engine.prefs().SetInt(kPostProcessPref, *options.post == "off" ? 0 : 1);
    engine.prefs().Commit();
}

}  // namespace

void RegisterWindowModule() {
    RegisterRunSetup(&AddBenchHouse);
    RegisterRunSetup(&ApplyQuality);
    script::RegisterScriptCommand("screenshot", &ScreenshotCommand);
    script::RegisterScriptCommand("tap", &TapCommand, &TapSyntax);
    script::RegisterScriptCommand("window key", &WindowKeyCommand, [](const std::vector<script::Word>& a) {
        return OneWord(a, "window key takes a key name");
    });
    script::RegisterScriptCommand("window click", &WindowClickCommand,
                                  [](const std::vector<script::Word>& a) {
                                      return a.size() == 2 ? std::string() : "window click takes X and Y";
                                  });
    for (const char* name : {"window press", "window move", "window release"})
        script::RegisterScriptCommand(name, &WindowMouseCommand, [name](const std::vector<script::Word>& a) {
            return a.size() == 2 ? std::string() : std::string(name) + " takes X and Y";
        });
    script::RegisterExpectation("controls", &ControlsExpectation, [](const std::vector<script::Word>& a) {
        return a.size() == 1 && a[0].text == "clear" ? std::string() : "expect controls takes clear";
    });
    script::RegisterExpectation("cursor", &CursorExpectation, [](const std::vector<script::Word>& a) {
        return a.size() == 1 && (a[0].text == "locked" || a[0].text == "free")
                   ? std::string()
                   : "expect cursor takes locked or free";
    });
}

int WindowMain(const Options& options) {
    try {
        if (options.gallery) return Gallery(options);
        if (options.benchFrames) return Bench(options);
        if (options.script) return ScriptInWindow(options);
        return PlayInWindow(options);
    } catch (const SetupError& e) {
        std::fprintf(stderr, "duskhouse: %s\n", e.what());
        return 2;
    }
}

}  // namespace dh
