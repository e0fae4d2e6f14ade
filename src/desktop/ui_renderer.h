#pragma once
// Draws the canvas: the scene's images, buttons, touch keys and texts in their order, the keyboard
// focus, and the phone player's on-screen controls. Built on Dear ImGui's draw lists; needs the
// window's ImGui context and GL context for its whole life.

#include <memory>
#include <string>
#include <vector>

#include "engine/frontend_api/input_devices.h"
#include "engine/frontend_api/ui_layout.h"
#include "platform/ads.h"
#include "platform/render.h"

namespace dh {

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Loads the fonts into ImGui's atlas (before the backend builds its textures); pictures of
    // content/ui are loaded when first shown.
    void Init(const std::string& contentDir);
    struct Frame {
        // Where the mouse is, on the reference canvas (for hover), or null when it is not over
        // the window.
        const Vec2* pointer = nullptr;
        bool showControls = false;  // the phone player's stick and interact button
        bool crosshair = false;     // the dot in the middle of the view, where the scanner looks
        bool keyNames = false;      // a touch key shows the keyboard key it stands for
    };
    // Adds this frame's canvas to ImGui's background draw list.
    void Draw(const std::vector<Widget>& widgets, const CanvasFit& fit, const InputDevices& devices,
              const Frame& frame);
    // Adds the ads over everything else (ImGui's foreground draw list): each banner view that is
    // visible and loaded, then the full-screen ad on show, which covers the whole window.
    // `closeHeld` draws its close button pressed, `closeHover` lit.
    void DrawAds(const std::vector<AdBannerRect>& banners, const AdOverlay& overlay, const CanvasFit& fit,
                 Vec2 windowSize, bool closeHover, bool closeHeld);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dh
