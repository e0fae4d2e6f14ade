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

#include "engine/frontend_api/ui_layout.h"
#include "platform/ads.h"
#include "platform/ui.h"

namespace dh {

inline constexpr float kCanvasPixelsPerAdUnit = 2.0f;

inline UiRect BannerRect(AdSize size, AdPosition position) {
    const float w =
        std::clamp(static_cast<float>(size.width) * kCanvasPixelsPerAdUnit, 0.0f, CanvasFit::kWidth);
    const float h =
        std::clamp(static_cast<float>(size.height) * kCanvasPixelsPerAdUnit, 0.0f, CanvasFit::kHeight);
    const float left = 0.0f, centreX = (CanvasFit::kWidth - w) * 0.5f, right = CanvasFit::kWidth - w;
    const float top = 0.0f, centreY = (CanvasFit::kHeight - h) * 0.5f, bottom = CanvasFit::kHeight - h;
    switch (position) {
        case AdPosition::Top:
            return {centreX, top, w, h};
        case AdPosition::Bottom:
            return {centreX, bottom, w, h};
        case AdPosition::TopLeft:
            return {left, top, w, h};
        case AdPosition::TopRight:
            return {right, top, w, h};
        case AdPosition::BottomLeft:
            return {left, bottom, w, h};
        case AdPosition::BottomRight:
            return {right, bottom, w, h};
        case AdPosition::Center:
            return {centreX, centreY, w, h};
    }
    return {centreX, bottom, w, h};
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
