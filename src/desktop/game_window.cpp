// The SDL window, its GL context and ImGui, and the per-frame draw.

#include "desktop/game_window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <glad/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "desktop/ad_layout.h"
#include "desktop/scene_renderer.h"
#include "desktop/sdl_audio.h"
#include "desktop/ui_renderer.h"
#include "engine/frontend_api/input_devices.h"
#include "engine/frontend_api/ui_layout.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/touch.h"

namespace dh {

namespace {

// Set at the end of a successful Open and cleared by that window's destructor. It does not own the
// window; it lets script commands reach it.
GameWindow* g_current = nullptr;

// Works from scancodes, the keys' places on the board, so the letters printed on another layout do
// not matter. The two ranges need Key::A to Key::Z and Key::Alpha1 to Key::Alpha9 to be
// consecutive: SDL_SCANCODE_C is A + 2 and becomes Key::A + 2.
Key KeyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    switch (sc) {
        // SDL places 0 after 9, so it falls outside the range for 1 to 9 above.
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        case SDL_SCANCODE_F1:
            return Key::F1;
        case SDL_SCANCODE_F2:
            return Key::F2;
        case SDL_SCANCODE_F3:
            return Key::F3;
        case SDL_SCANCODE_F12:
            return Key::F12;
        default:
            return Key::None;
    }
}

// The square around the round interact button of the on-screen controls.
UiRect InteractBox(Vec2 centre) {
    const float r = InputDevices::kInteractRadius;
    return {centre.x - r, centre.y - r, 2.0f * r, 2.0f * r};
}

// The square around the idle stick's ring.
UiRect StickBox(Vec2 centre) {
    const float r = InputDevices::kStickRadius;
    return {centre.x - r, centre.y - r, 2.0f * r, 2.0f * r};
}

SDL_Scancode ScancodeOf(const std::string& name) {
    if (name.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (c >= 'A' && c <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A'));
    }
    return SDL_GetScancodeFromName(name.c_str());
}

}  // namespace

// Null while no window is open, as in a headless run, so callers must check.
GameWindow* CurrentWindow() {
    return g_current;
}

struct GameWindow::Impl {
    // Declared first so it goes last: the renderers free their GL objects while the context lives.
    struct Platform {
        SDL_Window* window = nullptr;
        SDL_GLContext gl = nullptr;
        bool imgui = false;
        bool audio = false;
        // ImGui's backends go first because they need the GL context, then the context, then its
        // window. The flags and null checks let an Open that stopped half way undo just what it
        // had set up. Video needs no flag, since Impl is created after that subsystem has started.
        ~Platform() {
            if (imgui) {
                ImGui_ImplOpenGL3_Shutdown();
                ImGui_ImplSDL2_Shutdown();
                ImGui::DestroyContext();
            }
            if (gl) SDL_GL_DeleteContext(gl);
            if (window) SDL_DestroyWindow(window);
            if (audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
    } platform;
    SDL_Window* window = nullptr;
    std::string contentDir;
    SceneRenderer scene;
    UiRenderer ui;
    Engine* engine = nullptr;
    SdlAudioOutput* audio = nullptr;  // owned by the engine's Audio
    std::unique_ptr<InputDevices> devices;
    bool playerInput = true;
    bool focused = true, minimized = false, relative = false;
    bool debugLines = false;  // F3
    bool touch = false;       // F2, or on with the first real touch
    bool pointerInside = false;
    bool panelUp = false;                // as the last drawn frame showed it
    std::vector<SDL_Scancode> releases;  // keys pressed through the event queue, let go after a frame
    int shotsTaken = 0;
    bool shotWanted = false;  // F12
    // The last known mouse position in canvas units, not window units.
    Vec2 pointer{0.0f};
    // The full-screen ad: shown at the last look, and the pointer (mouse or finger) pressing its
    // close button, if one is.
    bool adShown = false;
    // Finger ids are masked to be non-negative, so they cannot equal this value or kTap.
    static constexpr int64_t kNoPress = INT64_MIN;
    int64_t closePress = kNoPress;
    double fps = 0.0;
    uint64_t lastPresent = 0;

    // Uses the window's size because SDL reports the mouse in those units. On a high-DPI display
    // the drawable has more pixels, which is why Draw makes a second fit for the 3D view.
    CanvasFit WindowFit() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return CanvasFit::For(w, h);
    }

    Vec2 ToCanvas(float windowX, float windowY) const { return WindowFit().ToCanvas({windowX, windowY}); }

    // Menus are whatever is on show while no player camera is in charge or the game is frozen.
    bool MenuMode() const {
        // The order matters: a missing camera must be ruled out before its tag is read. Slow
        // motion is not a menu; the time scale has to be exactly 0.
        const Camera* cam = ActiveCamera(*engine);
        return !cam || !cam->gameObject().CompareTag("MainCamera") || engine->time().timeScale == 0.0;
    }

    void SetFocus(bool on) {
        focused = on;
        // The game's own notice: engine().app().focused, and the networks' app-state notice (a
        // return may show an app-open ad). Nothing else sends it for the window.
        ApplyFocus(*engine, on);
        // Audio is null when the sound device did not start.
        if (audio) audio->SetFocusPaused(!on);
        // The key-up events of keys held now will go to another window, so without this they would
        // stay down in the game.
        if (!on) devices->ReleaseAll();
    }

    bool AdCovers() const { return engine->ads().overlay().showing; }

    // The banners of the last drawn frame. A press that begins on one is the ad's: nothing under
    // it (the stick, the look area, a control) gets it, nor its drag and release.
    std::vector<UiRect> bannerRects;
    std::vector<int64_t> adPresses;
    bool OnBanner(Vec2 at) const {
        return std::any_of(bannerRects.begin(), bannerRects.end(), [&](const UiRect& r) { return Contains(r, at); });
    }
    // True when the press, drag or release of pointer `id` at `at` belongs to a banner.
    bool BannerTakes(int64_t id, Vec2 at, bool down, bool up) {
        const auto held = std::find(adPresses.begin(), adPresses.end(), id);
        if (down) {
            if (held != adPresses.end()) adPresses.erase(held);
            if (!OnBanner(at)) return false;
            adPresses.push_back(id);
            return true;
        }
        if (held == adPresses.end()) return false;
        if (up) adPresses.erase(held);
        return true;
    }

    // A full-screen ad came up: what the player held goes, as on a phone when another screen
    // covers the game. Scripted runs keep their keys (the script holds them).
    void FollowAd() {
        const bool shown = AdCovers();
        // Acts on the change from hidden to shown, so the release happens once for an ad and not
        // again on later frames.
        if (shown && !adShown && playerInput) devices->ReleaseAll();
        // An ad can go away while its button is held. A press left over would stop AdPointer from
        // accepting one on the next ad.
        if (!shown) closePress = kNoPress;
        adShown = shown;
    }

    // A press or release over a full-screen ad: its close button takes it, the game never does.
    void AdPointer(int64_t id, Vec2 at, bool down) {
        const bool onClose = Contains(AdCloseButton(), at);
        if (down) {
            // The first pointer on the button keeps it; a second finger is ignored until the first
            // lets go.
            if (onClose && closePress == kNoPress) closePress = id;
            return;
        }
        // Releases of pointers that did not start the press change nothing. The press is then
        // forgotten even when the pointer was let go elsewhere, so sliding off the button cancels.
        if (closePress != id) return;
        closePress = kNoPress;
        // Let go over the button it began on, as any button.
        if (onClose) engine->ads().CloseOverlay();
    }

    void Tap(Vec2 at) {
        if (AdCovers()) {
            AdPointer(kTap, at, true);
            AdPointer(kTap, at, false);
            FollowAd();
            return;
        }
        if (OnBanner(at)) return;
        devices->PointerDown(kTap, at);
        devices->PointerUp(kTap, at);
    }
    static constexpr int64_t kTap = INT64_MIN + 1;

    void UpdateCursorLock() {
        // Over a full-screen ad the cursor is free, so the player can reach its close button.
        // With a panel up it is free too: the panel's controls are there to be clicked.
        const bool want = engine->input().cursorLocked && focused && !touch && !AdCovers() && !panelUp;
        if (want == relative) return;
        relative = want;
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
    }

    void Handle(const SDL_Event& e, bool& open) {
        InputDevices& in = *devices;
        if (!playerInput) {
            // A scripted run: the window only shows; the player's devices stay out of the game.
            if (e.type == SDL_QUIT) open = false;
            return;
        }
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        SetFocus(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        SetFocus(true);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimized = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimized = false;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        pointerInside = false;
                        break;
                    case SDL_WINDOWEVENT_ENTER:
                        pointerInside = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                if (e.key.repeat) break;
                if (down && e.key.keysym.scancode == SDL_SCANCODE_F3) debugLines = !debugLines;
                if (down && e.key.keysym.scancode == SDL_SCANCODE_F2) touch = !touch;
                if (down && e.key.keysym.scancode == SDL_SCANCODE_F12) shotWanted = true;
                if (down &&
                    (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                     (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    break;
                }
                // Under a full-screen ad keys reach nothing; a key let go still goes up.
                if (down && AdCovers()) break;
                in.Keyboard(KeyOf(e.key.keysym.scancode), down, (e.key.keysym.mod & KMOD_SHIFT) != 0);
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                pointerInside = true;
                if (AdCovers() && !relative) {
                    pointer = ToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                    break;
                }
                if (relative) {
                    in.MouseLook(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                } else {
                    pointer = ToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                    if (BannerTakes(InputDevices::kMouse, pointer, false, false)) break;
                    in.PointerMove(InputDevices::kMouse, pointer);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
                const bool right = e.button.button == SDL_BUTTON_RIGHT;
                if (AdCovers()) {
                    pointer = ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    if (!right) AdPointer(InputDevices::kMouse, pointer, down);
                    break;
                }
                if (relative) {
                    // With the cursor locked the mouse aims the view: its buttons are keys.
                    in.Keyboard(right ? Key::Mouse1 : Key::Mouse0, down);
                    break;
                }
                pointer = ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (BannerTakes(InputDevices::kMouse, pointer, down, !down)) break;
                // One mouse pointer: a second button while one is held ends the first press.
                if (down)
                    in.PointerDown(InputDevices::kMouse, pointer, right);
                else
                    in.PointerUp(InputDevices::kMouse, pointer);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                touch = true;
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                const Vec2 p =
                    ToCanvas(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
                const auto id = static_cast<int64_t>(e.tfinger.fingerId & 0x7fffffffffffffffLL);
                if (AdCovers()) {
                    if (e.type != SDL_FINGERMOTION) AdPointer(id, p, e.type == SDL_FINGERDOWN);
                    break;
                }
                if (BannerTakes(id, p, e.type == SDL_FINGERDOWN, e.type == SDL_FINGERUP)) break;
                if (e.type == SDL_FINGERDOWN) in.PointerDown(id, p);
                if (e.type == SDL_FINGERMOTION) in.PointerMove(id, p);
                if (e.type == SDL_FINGERUP) in.PointerUp(id, p);
                break;
            }
            default:
                break;
        }
    }

    void Draw() {
        int pw = 0, ph = 0;
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        glViewport(0, 0, pw, ph);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The 3D view fills the same 16:9 box as the canvas, so the HUD sits where it was laid out.
        const CanvasFit pixels = CanvasFit::For(pw, ph);
        const int vw = static_cast<int>(CanvasFit::kWidth * pixels.scale + 0.5f);
        const int vh = static_cast<int>(CanvasFit::kHeight * pixels.scale + 0.5f);
        const int vx = static_cast<int>(pixels.offsetX + 0.5f);
        const int vy = ph - vh - static_cast<int>(pixels.offsetY + 0.5f);
        scene.Draw(*engine, vx, vy, vw, vh, debugLines);

        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const Vec2 windowSize{static_cast<float>(w), static_cast<float>(h)};
        std::vector<Widget> widgets = LaidOutWidgets(windowSize);
        const bool menu = MenuMode() || panelUp;
        devices->SetMenuMode(menu);
        devices->SetOnScreenControls(touch && !menu);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        UiRenderer::Frame frame;
        frame.pointer = pointerInside && !relative && !touch ? &pointer : nullptr;
        frame.showControls = devices->onScreenControls();
        // Where the scanner looks: the middle of the view, whenever the player is in charge of it.
        frame.crosshair = !menu && engine->input().cursorLocked;
        frame.keyNames = !touch;
        ui.Draw(widgets, WindowFit(), *devices, frame);
        if (debugLines) DrawStats();
        {
            const bool hover = pointerInside && !touch && Contains(AdCloseButton(), pointer);
            ui.DrawAds(engine->ads().banners(), engine->ads().overlay(), WindowFit(), windowSize, hover,
                       closePress != kNoPress);
        }
        ImGui::Render();
        glViewport(0, 0, pw, ph);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Presses go to what the player saw.
        devices->SetWidgets(std::move(widgets));
    }

    // The canvas's widgets as the player gets them: laid out clear of the banners on show, the
    // prompts thinned to the one that counts. Sets `panelUp`.
    std::vector<Widget> LaidOutWidgets(Vec2 windowSize) {
        std::vector<Widget> widgets = CollectWidgets(*engine);
        panelUp = PanelUp(widgets);
        KeepOnePrompt(widgets, panelUp);
        const std::vector<UiRect> ads = ShownBannerRects(engine->ads().banners(), WindowFit(), windowSize);
        LayOutClearOf(widgets, ads);
        devices->SetInteractCentre(Centre(KeptClear(InteractBox(InputDevices::kInteractCentre), ads)));
        devices->SetStickHome(Centre(KeptClear(StickBox(InputDevices::kStickHome), ads)));
        bannerRects = ads;
        return widgets;
    }

    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    }

    SDL_Event KeyEvent(SDL_Scancode sc, bool down) const {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        return e;
    }

    // Must run between ImGui::NewFrame and ImGui::Render, as Draw does. The figures for shapes
    // belong to the scene drawn just before in the same frame.
    void DrawStats() {
        const SceneStats& s = scene.stats();
        const Camera* cam = ActiveCamera(*engine);
        ImGui::SetNextWindowPos(ImVec2(8, 8));
        ImGui::SetNextWindowBgAlpha(0.6f);
        ImGui::Begin("##stats", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoNav);
        ImGui::Text("%.0f fps  scene %s", fps, engine->activeScene().c_str());
        ImGui::Text("camera %s", cam ? cam->gameObject().Path().c_str() : "none");
        ImGui::Text("shapes %d (%d drawn, %d hidden)  lights %d  particles %d  draws %d", s.shapes, s.drawn,
                    s.hidden, s.lights, s.particles, s.drawCalls);
        ImGui::Text("debug lines %zu  time scale %.2f", engine->debug().lastFrame().size(),
                    engine->time().timeScale);
        ImGui::End();
    }
};

// Defined here and not inline because Impl is complete in this file.
GameWindow::GameWindow() = default;

GameWindow::~GameWindow() {
    // Detach uses the engine, so the engine must outlive an attached window. Where the caller has
    // detached already, this call does nothing.
    Detach();
    if (g_current == this) g_current = nullptr;
}

bool GameWindow::Open(const WindowSettings& settings, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        impl_.reset();
        return false;
    };
    // Touches stay touches: the on-screen controls tell a finger from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    {
        const QuietStderr quiet;
        m.platform.audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!m.platform.audio)
        std::fprintf(stderr, "window: no audio (%s); the game runs silent\n", SDL_GetError());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    m.window = m.platform.window =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings.width, settings.height, flags);
    if (!m.window) return fail("cannot open the window");
    SDL_SetWindowMinimumSize(m.window, 180, 180);
    m.platform.gl = SDL_GL_CreateContext(m.window);
    if (!m.platform.gl) return fail("no OpenGL 3.3 core context");
    SDL_GL_MakeCurrent(m.window, m.platform.gl);
    if (!gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress))) return fail("cannot load OpenGL");
    // Adaptive sync where the driver has it (no tearing, no waiting a whole frame when late).
    if (settings.vsync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }

    std::string why;
    if (!m.scene.Init(&why)) {
        if (error) *error = why;
        impl_.reset();
        return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of ImGui's own is kept between runs
    io.LogFilename = nullptr;
    // The game owns the cursor (hidden while the view is locked to the mouse); ImGui only draws.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    m.contentDir = settings.contentDir;
    m.ui.Init(settings.contentDir);
    ImGui_ImplSDL2_InitForOpenGL(m.window, m.platform.gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    m.platform.imgui = true;
    g_current = this;
    return true;
}

// Needs a successful Open. The engine must stay alive until Detach, since the window keeps its
// address and gives it an audio output and an opener.
void GameWindow::Attach(Engine& engine, bool playerInput) {
    Impl& m = *impl_;
    m.engine = &engine;
    m.playerInput = playerInput;
    m.devices = std::make_unique<InputDevices>(engine);
    if (m.platform.audio) {
        auto out = std::make_unique<SdlAudioOutput>(m.contentDir + "/audio");
        // Silent while the game's pause or a full-screen ad holds.
        out->SetPaused(engine.audio().silent());
        // The plain pointer is taken before the move hands ownership to the engine's Audio.
        m.audio = out.get();
        engine.audio().SetOutput(std::move(out));
    }
    engine.app().SetOpener([](const std::string& address) { SDL_OpenURL(address.c_str()); });
    m.focused = true;
    if (playerInput) engine.app().focused = true;
    // Starts the clock for the frame rate, so the first Present does not measure from zero.
    m.lastPresent = SDL_GetPerformanceCounter();
}

void GameWindow::Detach() {
    // Makes a second call harmless: the callers detach at the end of a run, and the destructor
    // does so again.
    if (!impl_ || !impl_->engine) return;
    Impl& m = *impl_;
    if (m.audio) {
        // Takes the output back from the engine first, then drops the pointer to it, so no later
        // focus change can use it.
        m.engine->audio().SetOutput(nullptr);
        m.audio = nullptr;
    }
    m.engine->app().SetOpener(nullptr);
    m.devices.reset();
    // Gives the mouse back if the view still held it.
    if (m.relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    m.relative = false;
    m.engine = nullptr;
}

bool GameWindow::Pump() {
    Impl& m = *impl_;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (m.engine)
            m.Handle(e, open);
        else if (e.type == SDL_QUIT)
            open = false;
    }
    // Keys pressed through the queue were held for a frame: their release is queued now, for
    // the next pump (the one before the following frame).
    for (SDL_Scancode sc : m.releases) m.Push(m.KeyEvent(sc, false));
    m.releases.clear();
    if (!m.engine) return open;
    m.FollowAd();
    if (m.playerInput) m.UpdateCursorLock();
    return open;
}

void GameWindow::BeforeFrame() {
    // A scripted run's axes are the script's own (walk to, look at) until it takes the window's
    // input.
    if (impl_->playerInput) impl_->devices->Apply();
}

void GameWindow::Present() {
    Impl& m = *impl_;
    if (m.shotWanted) {
        // F12: the picture goes to the working folder, numbered, so nothing is overwritten.
        m.shotWanted = false;
        std::string path;
        std::error_code ec;
        // The counter goes up before the name is made, so the first try is duskhouse-1.png and
        // taken names are passed over. With `ec`, a failed check reads as "not there" and ends the
        // loop without an exception.
        do path = "duskhouse-" + std::to_string(++m.shotsTaken) + ".png";
        while (std::filesystem::exists(path, ec));
        std::string error;
        if (Screenshot(path, &error))
            std::fprintf(stderr, "window: wrote %s\n", path.c_str());
        else
            std::fprintf(stderr, "window: %s\n", error.c_str());
    }
    m.Draw();
    SDL_GL_SwapWindow(m.window);
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds =
        static_cast<double>(now - m.lastPresent) / static_cast<double>(SDL_GetPerformanceFrequency());
    m.lastPresent = now;
    // Smooths the figure: 95 parts old to 5 parts new. At 60 fps a single frame of 50 ms gives 57
    // + 1 = 58. The first frame sets the value directly, and a time of 0 is skipped to avoid the
    // division.
    if (seconds > 0.0) m.fps = m.fps == 0.0 ? 1.0 / seconds : m.fps * 0.95 + 0.05 / seconds;
}

bool GameWindow::Screenshot(const std::string& path, std::string* error) {
    Impl& m = *impl_;
    // Draws afresh and reads before the swap, as the back buffer's content is undefined after it.
    m.Draw();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m.window, &w, &h);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    // GL pads rows to 4 bytes by default. A width of 1366 makes 4098 bytes a row, which would be
    // padded to 4100 and overrun the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL counts rows from the bottom; a picture file from the top.
    const int stride = w * 3;
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(path.c_str(), w, h, 3, pixels.data(), stride);
    // The flip is a global setting of stb_image_write, so it is put back for other users.
    stbi_flip_vertically_on_write(0);
    // The swap comes before the check, so the frame appears on screen even when the file could not
    // be written.
    SDL_GL_SwapWindow(m.window);
    if (!ok) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

void GameWindow::Tap(Vec2 canvasPoint) {
    // Does nothing before Attach or after Detach.
    if (impl_ && impl_->engine) impl_->Tap(canvasPoint);
}

bool GameWindow::PressKey(const std::string& name, std::string* error) {
    Impl& m = *impl_;
    const SDL_Scancode sc = ScancodeOf(name);
    if (sc == SDL_SCANCODE_UNKNOWN || !m.engine) {
        if (error) *error = "no key named " + name;
        return false;
    }
    m.playerInput = true;
    m.Push(m.KeyEvent(sc, true));
    // Handled now, so the key is down in the coming frame; up in the one after.
    std::vector<SDL_Scancode> pending = std::move(m.releases);
    m.releases.clear();
    Pump();
    m.releases = std::move(pending);
    m.releases.push_back(sc);
    return true;
}

void GameWindow::Click(Vec2 canvasPoint) {
    Mouse(canvasPoint, {true, false});
}

void GameWindow::MouseButton(Vec2 canvasPoint, bool down) {
    Mouse(canvasPoint, {down});
}

void GameWindow::MouseMove(Vec2 canvasPoint) {
    Mouse(canvasPoint, {});
}

// The mouse moved to a point of the canvas, then its left button's changes there, handled now.
void GameWindow::Mouse(Vec2 canvasPoint, std::initializer_list<bool> buttons) {
    Impl& m = *impl_;
    if (!m.engine) return;
    m.playerInput = true;
    const Vec2 at = m.WindowFit().ToWindow(canvasPoint);
    const Uint32 id = SDL_GetWindowID(m.window);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = static_cast<Sint32>(std::lround(at.x));
    move.motion.y = static_cast<Sint32>(std::lround(at.y));
    m.Push(move);
    for (const bool down : buttons) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.windowID = id;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = move.motion.x;
        b.button.y = move.motion.y;
        m.Push(b);
    }
    std::vector<SDL_Scancode> pending = std::move(m.releases);
    m.releases.clear();
    Pump();
    m.releases = std::move(pending);
}

std::vector<std::string> GameWindow::ControlsUnderAds() {
    Impl& m = *impl_;
    std::vector<std::string> out;
    if (!m.engine) return out;
    int w = 0, h = 0;
    SDL_GetWindowSize(m.window, &w, &h);
    const Vec2 size{static_cast<float>(w), static_cast<float>(h)};
    const std::vector<UiRect> ads = ShownBannerRects(m.engine->ads().banners(), m.WindowFit(), size);
    const auto overlaps = [](const UiRect& a, const UiRect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    constexpr float kSlack = 0.5f;  // rounding of the layout's arithmetic
    const std::vector<Widget> laid = m.LaidOutWidgets(size);
    if (m.devices->onScreenControls()) {
        const UiRect use = InteractBox(m.devices->interactCentre());
        static const std::string kUseUnder = "the on-screen USE button under an ad";
        if (std::any_of(ads.begin(), ads.end(), [&](const UiRect& a) { return overlaps(use, a); }))
            out.push_back(kUseUnder);
        const UiRect stick = StickBox(m.devices->stickCentre());
        static const std::string kStickUnder = "the idle on-screen stick under an ad";
        if (!m.devices->stickActive() &&
            std::any_of(ads.begin(), ads.end(), [&](const UiRect& a) { return overlaps(stick, a); }))
            out.push_back(kStickUnder);
    }
    for (const Widget& wd : laid) {
        if (wd.kind != Widget::Kind::Button && wd.kind != Widget::Kind::TouchKey) continue;
        const UiRect& r = wd.rect;
        const bool off = r.x < -kSlack || r.y < -kSlack || r.x + r.w > CanvasFit::kWidth + kSlack ||
                         r.y + r.h > CanvasFit::kHeight + kSlack;
        const bool under = std::any_of(ads.begin(), ads.end(), [&](const UiRect& a) { return overlaps(r, a); });
        if (!off && !under) continue;
        char at[96];
        std::snprintf(at, sizeof at, " at %.0f,%.0f %.0fx%.0f", r.x, r.y, r.w, r.h);
        // Appended piece by piece: GCC 12 misreads an operator+ chain at -O3.
        std::string line = wd.component->gameObject().Path();
        line += at;
        line += under ? " under an ad" : " off the canvas";
        out.push_back(std::move(line));
    }
    return out;
}

bool GameWindow::cursorLocked() const {
    return impl_->relative;
}

void GameWindow::Finish() {
    // Waits until GL has carried out everything queued. The bench calls it before it starts and
    // stops its clock, so frames still in the queue count in the right place.
    glFinish();
}

bool GameWindow::minimized() const {
    return impl_->minimized;
}

void GameWindow::Rest() {
    // Slows the loop to at most about 33 turns a second while minimised.
    SDL_Delay(30);
}

const SceneStats& GameWindow::stats() const {
    // A reference into the window's own renderer: it goes stale when the window is destroyed, and
    // Draw can change what it shows.
    return impl_->scene.stats();
}

}  // namespace dh
