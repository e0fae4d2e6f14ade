#pragma once
// Where the window puts the ads on the 1280x720 reference canvas: banner views at their
// positions, and the full-screen ad's card and close button.
//
// The networks size banners in their own units (density-independent pixels). The canvas stands
// for a phone held sideways, 640 x 360 of those units, so one unit is two canvas pixels: the
// default banner (320 x 50) is half the width of the screen, the big banner (300 x 250) most of
// its height, as on a phone.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/frontend_api/ui_layout.h"
#include "platform/ads.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace dh {

inline constexpr float kCanvasPixelsPerAdUnit = 2.0f;

// Where a banner view lies, on the reference canvas, when the canvas is fitted into a window of
// `window` pixels. A banner keeps to the window's own edges and corners, as it keeps to a phone
// screen's: in a window of the canvas's shape that is the canvas's edge; in a taller one it sits
// in the bar above or below the canvas (and its rectangle lies partly or wholly off the canvas).
// Its size follows the canvas's scale, two canvas pixels per network unit.
inline UiRect BannerRect(AdSize size, AdPosition position, const CanvasFit& fit, Vec2 window) {
    const float s = fit.scale * kCanvasPixelsPerAdUnit;
    const float w = std::clamp(static_cast<float>(size.width) * s, 0.0f, window.x);
    const float h = std::clamp(static_cast<float>(size.height) * s, 0.0f, window.y);
    const float left = 0.0f, centreX = (window.x - w) * 0.5f, right = window.x - w;
    const float top = 0.0f, centreY = (window.y - h) * 0.5f, bottom = window.y - h;
    Vec2 at{centreX, bottom};
    switch (position) {
        case AdPosition::Top:
            at = {centreX, top};
            break;
        case AdPosition::Bottom:
            at = {centreX, bottom};
            break;
        case AdPosition::TopLeft:
            at = {left, top};
            break;
        case AdPosition::TopRight:
            at = {right, top};
            break;
        case AdPosition::BottomLeft:
            at = {left, bottom};
            break;
        case AdPosition::BottomRight:
            at = {right, bottom};
            break;
        case AdPosition::Center:
            at = {centreX, centreY};
            break;
    }
    const Vec2 corner = fit.ToCanvas(at);
    return {corner.x, corner.y, w / fit.scale, h / fit.scale};
}

// The same for a window of the canvas's own shape and size.
inline UiRect BannerRect(AdSize size, AdPosition position) {
    return BannerRect(size, position, CanvasFit{}, {CanvasFit::kWidth, CanvasFit::kHeight});
}

// The rectangles of the banner views on show (visible and loaded), on the canvas: what the
// canvas's controls must keep clear of.
inline std::vector<UiRect> ShownBannerRects(const std::vector<AdBannerRect>& banners, const CanvasFit& fit,
                                            Vec2 window) {
    std::vector<UiRect> out;
    for (const AdBannerRect& b : banners) {
        if (!b.visible || !b.loaded) continue;
        const UiRect r = BannerRect(b.size, b.position, fit, window);
        if (r.w > 0.0f && r.h > 0.0f) out.push_back(r);
    }
    return out;
}

// The full-screen ad's close button, in the top-right corner where players look for it.
inline UiRect AdCloseButton() {
    return {CanvasFit::kWidth - 104.0f, 24.0f, 80.0f, 80.0f};
}

inline UiRect AdCard() {
    return {320.0f, 170.0f, 640.0f, 380.0f};
}

// Whole seconds until the full-screen ad closes by itself, as its countdown shows them.
inline int AdSecondsLeft(const AdOverlay& ad) {
    return std::max(0, static_cast<int>(std::ceil(ad.length - ad.elapsed - 1e-6)));
}

// The card's heading for a kind of full-screen ad.
inline std::string AdTitle(const std::string& kind) {
    if (kind == "interstitial") return "Interstitial ad";
    if (kind == "rewarded") return "Rewarded video";
    if (kind == "appopen") return "App-open ad";
    return kind.empty() ? std::string("Ad") : kind;
}

}  // namespace dh
