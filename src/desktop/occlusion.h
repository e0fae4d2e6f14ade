#pragma once
// A coarse depth picture of the big opaque boxes in view, drawn on the processor every frame, so
// that shapes wholly behind them (the rooms beyond a wall, the yard from inside the house) are
// never sent to the GPU. On a software renderer every hidden triangle costs as much vertex work
// as a visible one, and most of its rasterising too.
//
// It errs on the side of drawing: each pixel keeps the farthest depth its nearest box has
// anywhere inside it, a shape is tested over its bounding sphere's screen rectangle grown by a
// pixel, and a shape that reaches the near plane is never hidden. Only gaps narrower than a
// pixel of this picture (an eighth of the screen's) count as closed: a hair crack between two
// wall boards does not show the room behind it.

#include <vector>

#include "platform/math.h"

namespace dh {

class OcclusionBuffer {
public:
    static constexpr int kWidth = 160, kHeight = 90;

    // The view of this frame: the eye and its axes, the vertical field of view, the width to
    // height ratio of the view and the near plane. Clears the picture.
    void Begin(Vec3 eye, Quat rotation, float fovYDegrees, float aspect, float nearClip);
    // Draws an opaque box (its centre, rotation and full size).
    void AddBox(Vec3 centre, Quat rotation, Vec3 size);
    // A sphere that lies wholly behind what was drawn.
    bool Hidden(Vec3 centre, float radius) const;

private:
    struct ScreenPoint {
        float x, y, inv;  // buffer pixels (y down) and 1/depth
    };
    Vec3 ToView(Vec3 world) const;
    ScreenPoint Project(Vec3 view) const;
    void Face(const Vec3 (&corners)[4]);
    void Triangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c);

    Vec3 eye_{0.0f}, right_{1, 0, 0}, up_{0, 1, 0}, forward_{0, 0, 1};
    float focalX_ = 1.0f, focalY_ = 1.0f, near_ = 0.05f;
    std::vector<float> inv_;  // 1/depth of the nearest box per pixel, 0 where none
    bool any_ = false;
};

}  // namespace dh
