// The coarse depth picture: boxes clipped at the near plane, rasterised at pixel centres with
// each pixel's farthest depth, and sphere tests over grown screen rectangles.

#include "desktop/occlusion.h"

#include <algorithm>
#include <cmath>

namespace dh {

void OcclusionBuffer::Begin(Vec3 eye, Quat rotation, float fovYDegrees, float aspect, float nearClip) {
    eye_ = eye;
    right_ = rotation * kRight;
    up_ = rotation * kUp;
    forward_ = rotation * kForward;
    const float t = std::tan(glm::radians(std::clamp(fovYDegrees, 1.0f, 170.0f)) * 0.5f);
    focalY_ = 0.5f * static_cast<float>(kHeight) / t;
    focalX_ = 0.5f * static_cast<float>(kWidth) / (std::max(aspect, 1e-3f) * t);
    near_ = std::max(nearClip, 1e-3f);
    inv_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0.0f);
    any_ = false;
}

Vec3 OcclusionBuffer::ToView(Vec3 world) const {
    const Vec3 d = world - eye_;
    return {glm::dot(d, right_), glm::dot(d, up_), glm::dot(d, forward_)};
}

OcclusionBuffer::ScreenPoint OcclusionBuffer::Project(Vec3 v) const {
    const float inv = 1.0f / v.z;
    return {0.5f * kWidth + v.x * inv * focalX_, 0.5f * kHeight - v.y * inv * focalY_, inv};
}

void OcclusionBuffer::AddBox(Vec3 centre, Quat rotation, Vec3 size) {
    const Vec3 half = glm::abs(size) * 0.5f;
    const Vec3 axes[3] = {rotation * kRight, rotation * kUp, rotation * kForward};
    for (int a = 0; a < 3; ++a)
        for (const float sign : {-1.0f, 1.0f}) {
            const Vec3 n = axes[a] * sign;
            const Vec3 faceCentre = centre + n * half[a];
            // Only the faces turned to the eye: the ones behind them are farther anyway.
            if (glm::dot(n, eye_ - faceCentre) <= 0.0f) continue;
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            const Vec3 u = axes[b] * half[b], v = axes[c] * half[c];
            const Vec3 corners[4] = {ToView(faceCentre - u - v), ToView(faceCentre + u - v),
                                     ToView(faceCentre + u + v), ToView(faceCentre - u + v)};
            Face(corners);
        }
}

void OcclusionBuffer::Face(const Vec3 (&corners)[4]) {
    // Clipped at the near plane, so a wall the player stands beside still hides what is behind it.
    Vec3 kept[5];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = corners[i];
        const Vec3& q = corners[(i + 1) % 4];
        const bool pIn = p.z >= near_, qIn = q.z >= near_;
        if (pIn) kept[n++] = p;
        if (pIn != qIn && n < 5) kept[n++] = p + (q - p) * ((near_ - p.z) / (q.z - p.z));
    }
    if (n < 3) return;
    ScreenPoint s[5];
    for (int i = 0; i < n; ++i) s[i] = Project(kept[i]);
    for (int i = 1; i + 1 < n; ++i) Triangle(s[0], s[i], s[i + 1]);
}

void OcclusionBuffer::Triangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-6f) return;
    // Pixels whose centres lie inside.
    const int x0 = std::max(0, static_cast<int>(std::ceil(std::min({a.x, b.x, c.x}) - 0.5f)));
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(std::max({a.x, b.x, c.x}) - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({a.y, b.y, c.y}) - 0.5f)));
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(std::max({a.y, b.y, c.y}) - 0.5f)));
    if (x0 > x1 || y0 > y1) return;
    // 1/depth is a plane in screen space; a pixel keeps its smallest value inside the pixel (the
    // farthest the box is there), which lies half a pixel's slope below the centre's.
    const float da = (b.inv - a.inv), db = (c.inv - a.inv);
    const float gx = (da * (c.y - a.y) - db * (b.y - a.y)) / area;
    const float gy = (db * (b.x - a.x) - da * (c.x - a.x)) / area;
    const float slack = 0.5f * (std::abs(gx) + std::abs(gy));
    const float orient = area > 0.0f ? 1.0f : -1.0f;
    // Row by row, the span of pixel centres on the inner side of all three edges.
    const ScreenPoint* const ends[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        float lo = static_cast<float>(x0) + 0.5f, hi = static_cast<float>(x1) + 0.5f;
        for (const auto& e : ends) {
            const ScreenPoint& p = *e[0];
            const ScreenPoint& q = *e[1];
            // Inside where k * x + m >= 0.
            const float k = -orient * (q.y - p.y);
            const float m = orient * ((q.x - p.x) * (py - p.y) + (q.y - p.y) * p.x);
            if (k > 0.0f)
                lo = std::max(lo, -m / k);
            else if (k < 0.0f)
                hi = std::min(hi, -m / k);
            else if (m < 0.0f)
                hi = lo - 1.0f;
        }
        if (hi < lo) continue;
        const int first = std::max(x0, static_cast<int>(std::ceil(lo - 0.5f)));
        const int last = std::min(x1, static_cast<int>(std::floor(hi - 0.5f)));
        float* row = &inv_[static_cast<std::size_t>(y) * kWidth];
        const float start = a.inv + gx * (static_cast<float>(first) + 0.5f - a.x) + gy * (py - a.y) - slack;
        for (int x = first; x <= last; ++x) {
            const float value = start + gx * static_cast<float>(x - first);
            row[x] = std::max(row[x], value);
        }
        if (first <= last) any_ = true;
    }
}

bool OcclusionBuffer::Hidden(Vec3 centre, float radius) const {
    if (!any_) return false;
    const Vec3 v = ToView(centre);
    const float nearest = v.z - radius;
    if (nearest <= near_) return false;
    const float farthest = v.z + radius;
    // The sphere's screen rectangle, from the extremes of x/z and y/z over its bounding box.
    const float xs[4] = {(v.x - radius) / nearest, (v.x - radius) / farthest, (v.x + radius) / nearest,
                         (v.x + radius) / farthest};
    const float ys[4] = {(v.y - radius) / nearest, (v.y - radius) / farthest, (v.y + radius) / nearest,
                         (v.y + radius) / farthest};
    const float left = 0.5f * kWidth + *std::min_element(xs, xs + 4) * focalX_;
    const float right = 0.5f * kWidth + *std::max_element(xs, xs + 4) * focalX_;
    const float top = 0.5f * kHeight - *std::max_element(ys, ys + 4) * focalY_;
    const float bottom = 0.5f * kHeight - *std::min_element(ys, ys + 4) * focalY_;
    // Grown by a pixel: an edge pixel of a box may be covered only in part.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(right)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(bottom)) + 1);
    if (x0 > x1 || y0 > y1) return false;
    const float need = 1.0f / nearest;
    for (int y = y0; y <= y1; ++y) {
        const float* row = &inv_[static_cast<std::size_t>(y) * kWidth];
        for (int x = x0; x <= x1; ++x)
            if (row[x] <= need) return false;
    }
    return true;
}

}  // namespace dh
