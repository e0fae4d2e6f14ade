#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context, the scene and canvas drawn
// from an engine's state, keyboard, mouse and touch fed into its input, its sound played, and
// its focus followed. No library types here; they stay in game_window.cpp.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace dh {

class Engine;
struct SceneStats;

struct WindowSettings {
    int width = 1280, height = 720;
    bool vsync = true;
    bool resizable = true;
    std::string title = "Duskhouse";
    std::string contentDir = ".";  // holds audio/, ui/ and fonts/
};

class GameWindow {
public:
    GameWindow();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window, the GL context and the audio device. False, with the reason, when the
    // machine has no display or no OpenGL 3.3.
    bool Open(const WindowSettings& settings, std::string* error);
    // Connects the engine: its audio output and the platform's address opener, and with
    // `playerInput` the keyboard, mouse, touch and focus (a scripted run keeps them out, so the
    // script alone drives the game). Detach before the engine goes.
    void Attach(Engine& engine, bool playerInput = true);
    void Detach();

    // Handles the events waiting (input, resize, focus). False once the player closed the window.
    bool Pump();
    // Writes this frame's axes into the engine's input; call just before Engine::Frame.
    void BeforeFrame();
    // Draws the engine's state and shows it.
    void Present();
    // Draws the engine's state again and writes it to `path` as PNG (top row first).
    bool Screenshot(const std::string& path, std::string* error);
    // A tap at a point of the reference canvas, as a finger makes it (the script command `tap`):
    // on a full-screen ad it lands on the ad (its close button closes it), otherwise on the
    // game's widgets as any press does.
    void Tap(Vec2 canvasPoint);
    // A key pressed and a left click made on the window's own event queue, as the keyboard and
    // the mouse send them (the script commands `window key` and `window click`): the key goes down
    // now and up after the coming frame; the click lands at a point of the reference canvas. From
    // the first of them on, a scripted run takes the window's input as a player's run does.
    // False, with the reason, for a key name the window does not know.
    bool PressKey(const std::string& name, std::string* error);
    void Click(Vec2 canvasPoint);
    // The left button pressed or let go, or the mouse moved, at a point of the canvas (the script
    // commands `window press`, `window release` and `window move`), for drags across frames.
    void MouseButton(Vec2 canvasPoint, bool down);
    void MouseMove(Vec2 canvasPoint);
    // Whether the window holds the mouse for looking (false while a panel is up).
    bool cursorLocked() const;
    // The controls (buttons and touch keys) the player sees now that lie wholly or partly under
    // a banner on show or off the canvas, each as "PATH at X,Y WxH" in canvas pixels; empty when
    // every control is clear.
    std::vector<std::string> ControlsUnderAds();
    // Waits for the GPU to finish (for honest frame timings).
    void Finish();

    bool minimized() const;
    // Sleeps a little: a hidden window needs no frames at full speed.
    void Rest();
    const SceneStats& stats() const;

private:
    void Mouse(Vec2 canvasPoint, std::initializer_list<bool> buttons);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The window that is open now, or null (the script command `screenshot` reaches it here).
GameWindow* CurrentWindow();

}  // namespace dh
