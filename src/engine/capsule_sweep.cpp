// A capsule swept against a box, exactly.
//
// The capsule is the set of points within `radius` of its segment, and the sweep asks for the
// first time that the moving segment comes within `radius` of the box. That distance is a convex
// function of time (the distance of a moving convex set to a fixed one), so the times at which
// any pair of features (a segment end or the segment's inside, against a face, an edge or a
// corner) comes within `radius` are all at or after the first touch, and the first touch is one
// of them. Most sweeps end on a face: the box of the moving capsule meets the box at a time that
// bounds the answer from below, and when the capsule's foremost point then lies on the face, that
// time is the answer. The rest go through every pair of features.
//
// Worked in doubles: the roots of the quadratics lose digits in floats, and the answer is
// rounded to float once.

#include "engine/capsule_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dh {
namespace {

using D3 = glm::dvec3;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kParallel = 1e-12;  // squared length of a cross product taken as parallel

struct Box {
    D3 half;
    D3 Corner(int signs) const {  // bit i set: + on axis i
        return {signs & 1 ? half.x : -half.x, signs & 2 ? half.y : -half.y, signs & 4 ? half.z : -half.z};
    }
    bool Holds(const D3& p, double shrink) const {
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i]) > half[i] - shrink) return false;
        return true;
    }
    D3 Clamp(const D3& p) const { return glm::clamp(p, -half, half); }
};

// The box's twelve edges: along axis `axis`, at the signs `signs` of the other two axes.
struct Edge {
    D3 a, b;
};
Edge EdgeOf(const Box& box, int axis, int signs) {
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    D3 a{0.0}, b{0.0};
    a[axis] = -box.half[axis];
    b[axis] = box.half[axis];
    a[j] = b[j] = signs & 1 ? box.half[j] : -box.half[j];
    a[k] = b[k] = signs & 2 ? box.half[k] : -box.half[k];
    return {a, b};
}

// The closest points of segments p1-q1 and p2-q2 (either may be a point).
std::pair<D3, D3> ClosestOnSegments(const D3& p1, const D3& q1, const D3& p2, const D3& q2) {
    const D3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    double s = 0.0, t = 0.0;
    if (a <= kParallel && e <= kParallel) return {p1, p2};
    if (a <= kParallel) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = glm::dot(d1, r);
        if (e <= kParallel) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = glm::dot(d1, d2), denom = a * e - b * b;
            s = denom > 0.0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    return {p1 + d1 * s, p2 + d2 * t};
}

// Whether segment p-q passes through the box; if so, `inside` is the middle of the part within.
bool Crosses(const Box& box, const D3& p, const D3& q, D3& inside) {
    double lo = 0.0, hi = 1.0;
    const D3 d = q - p;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0) {
            if (std::abs(p[i]) > box.half[i]) return false;
            continue;
        }
        double t0 = (-box.half[i] - p[i]) / d[i], t1 = (box.half[i] - p[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    inside = p + d * ((lo + hi) * 0.5);
    return true;
}

struct Closest {
    double distance;
    D3 onSegment, onBox;
};

// The segment's closest approach to the box, when the segment does not pass through it.
Closest SegmentToBox(const Box& box, const D3& p0, const D3& p1) {
    Closest best{kInf, {}, {}};
    const auto consider = [&](const D3& s, const D3& b) {
        const double d = glm::length(s - b);
        if (d < best.distance) best = {d, s, b};
    };
    consider(p0, box.Clamp(p0));
    consider(p1, box.Clamp(p1));
    for (int axis = 0; axis < 3; ++axis)
        for (int signs = 0; signs < 4; ++signs) {
            const Edge e = EdgeOf(box, axis, signs);
            const auto [s, b] = ClosestOnSegments(p0, p1, e.a, e.b);
            consider(s, b);
        }
    return best;
}

// The earliest time in [0, limit] at which the ray o + t v enters the sphere (c, r); o outside.
double RaySphere(const D3& o, const D3& v, const D3& c, double r, double limit) {
    const D3 m = o - c;
    const double a = glm::dot(v, v), b = glm::dot(m, v), cc = glm::dot(m, m) - r * r;
    if (cc <= 0.0 || b >= 0.0 || a <= 0.0) return kInf;
    const double disc = b * b - a * cc;
    if (disc < 0.0) return kInf;
    const double t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0 && t <= limit ? t : kInf;
}

// The earliest time in [0, limit] at which the ray o + t v enters the cylinder of radius r
// around segment a-b, through its side; o outside the infinite cylinder.
double RayCylinder(const D3& o, const D3& v, const D3& a, const D3& b, double r, double limit) {
    const D3 u = b - a;
    const double uu = glm::dot(u, u);
    if (uu <= kParallel) return kInf;
    const D3 m = o - a;
    const D3 mp = m - u * (glm::dot(m, u) / uu), vp = v - u * (glm::dot(v, u) / uu);
    const double qa = glm::dot(vp, vp), qb = glm::dot(mp, vp), qc = glm::dot(mp, mp) - r * r;
    if (qc <= 0.0 || qb >= 0.0 || qa <= kParallel) return kInf;
    const double disc = qb * qb - qa * qc;
    if (disc < 0.0) return kInf;
    const double t = (-qb - std::sqrt(disc)) / qa;
    if (t < 0.0 || t > limit) return kInf;
    const double along = glm::dot(m + v * t, u) / uu;
    return along >= 0.0 && along <= 1.0 ? t : kInf;
}

struct Touch {
    double time = kInf;
    D3 normal{0.0}, point{0.0};
    void Offer(double t, const D3& n, const D3& p) {
        if (t < time) *this = {t, n, p};
    }
};

// A sphere of radius r from `o` along `v` against the box: its faces, edges and corners.
void SphereAgainstBox(const Box& box, const D3& o, const D3& v, double r, double limit, Touch& touch) {
    for (int i = 0; i < 3; ++i) {
        if (v[i] == 0.0) continue;
        const double side = v[i] > 0.0 ? -1.0 : 1.0;  // the face the move leads into
        const double t = (side * (box.half[i] + r) - o[i]) / v[i];
        if (t < 0.0 || t > limit || t >= touch.time) continue;
        const D3 c = o + v * t;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        if (std::abs(c[j]) > box.half[j] || std::abs(c[k]) > box.half[k]) continue;
        D3 n{0.0};
        n[i] = side;
        touch.Offer(t, n, c - n * r);
    }
    for (int axis = 0; axis < 3; ++axis)
        for (int signs = 0; signs < 4; ++signs) {
            const Edge e = EdgeOf(box, axis, signs);
            const double t = RayCylinder(o, v, e.a, e.b, r, limit);
            if (t >= touch.time) continue;
            const D3 c = o + v * t;
            const D3 on = ClosestOnSegments(c, c, e.a, e.b).second;
            touch.Offer(t, (c - on) / r, on);
        }
    for (int signs = 0; signs < 8; ++signs) {
        const D3 corner = box.Corner(signs);
        const double t = RaySphere(o, v, corner, r, limit);
        if (t < touch.time) touch.Offer(t, (o + v * t - corner) / r, corner);
    }
}

// The inside of the moving segment against the box's edges (where the closest points of the
// two lines lie within both) and corners (through the capsule's side).
void SegmentAgainstBox(const Box& box, const D3& p0, const D3& p1, const D3& v, double r, double limit,
                       Touch& touch) {
    const D3 u = p1 - p0;
    for (int axis = 0; axis < 3; ++axis)
        for (int signs = 0; signs < 4; ++signs) {
            const Edge e = EdgeOf(box, axis, signs);
            const D3 along = e.b - e.a;
            D3 n = glm::cross(u, along);
            const double nn = glm::dot(n, n);
            if (nn <= kParallel) continue;  // parallel: a segment end or a corner touches first
            n /= std::sqrt(nn);
            const double s0 = glm::dot(p0 - e.a, n), dn = glm::dot(v, n);
            double t = kInf;
            if (s0 > r && dn < 0.0) t = (r - s0) / dn;
            if (s0 < -r && dn > 0.0) t = (-r - s0) / dn;
            if (!(t <= limit) || t >= touch.time) continue;
            const D3 a = p0 + v * t;
            const auto [onSegment, onEdge] = ClosestOnSegments(a, a + u, e.a, e.b);
            const D3 gap = onSegment - onEdge;
            if (std::abs(glm::length(gap) - r) > 1e-9 + 1e-7 * r) continue;  // the closest points left a segment
            touch.Offer(t, gap / r, onEdge);
        }
    for (int signs = 0; signs < 8; ++signs) {
        const D3 corner = box.Corner(signs);
        const double t = RayCylinder(corner, -v, p0, p1, r, limit);
        if (t >= touch.time) continue;
        const D3 a = p0 + v * t;
        const D3 on = ClosestOnSegments(corner, corner, a, a + u).second;
        touch.Offer(t, (on - corner) / r, corner);
    }
}

// The earliest time at which the box around the moving capsule meets the box (a lower bound of
// the first touch), and the axis on which it does; -1 when they meet at the start already.
struct Bounds {
    double time;
    int axis;
};
std::optional<Bounds> BoundsMeet(const Box& box, const D3& lo, const D3& hi, const D3& v, double limit) {
    double enter = -kInf, leave = kInf;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (v[i] == 0.0) {
            if (lo[i] > box.half[i] || hi[i] < -box.half[i]) return std::nullopt;
            continue;
        }
        const double a = (v[i] > 0.0 ? -box.half[i] - hi[i] : box.half[i] - lo[i]) / v[i];
        const double b = (v[i] > 0.0 ? box.half[i] - lo[i] : -box.half[i] - hi[i]) / v[i];
        if (a > enter) {
            enter = a;
            axis = i;
        }
        leave = std::min(leave, b);
    }
    if (enter > leave || leave < 0.0 || enter > limit) return std::nullopt;
    if (enter <= 0.0) return Bounds{0.0, -1};
    return Bounds{enter, axis};
}

// The face touch at the bounds' time: the capsule's foremost point on the face's axis lies on the
// face itself.
bool FaceTouch(const Box& box, const D3& p0, const D3& p1, const D3& v, double r, const Bounds& at,
               Touch& touch) {
    const int i = at.axis, j = (i + 1) % 3, k = (i + 2) % 3;
    const double side = v[i] > 0.0 ? -1.0 : 1.0;
    for (const D3* end : {&p0, &p1}) {
        const D3& other = end == &p0 ? p1 : p0;
        if (side * ((*end)[i] - other[i]) > 0.0) continue;  // not the foremost end
        D3 c = *end + v * at.time;
        c[i] -= side * r;
        if (std::abs(c[j]) > box.half[j] || std::abs(c[k]) > box.half[k]) continue;
        D3 n{0.0};
        n[i] = side;
        touch.Offer(at.time, n, c);
        return true;
    }
    return false;
}

// Already touching or pressing in at the start: the way out of the box.
D3 OutwardAt(const Box& box, const D3& p0, const D3& p1, const Closest& closest) {
    if (closest.distance > 0.0) return (closest.onSegment - closest.onBox) / closest.distance;
    D3 inside{0.0};
    Crosses(box, p0, p1, inside);
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (box.half[i] - std::abs(inside[i]) < box.half[best] - std::abs(inside[best])) best = i;
    D3 n{0.0};
    n[best] = inside[best] < 0.0 ? -1.0 : 1.0;
    return n;
}

}  // namespace

float SegmentsDistance(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
    const auto [a, b] = ClosestOnSegments(D3(p0), D3(p1), D3(q0), D3(q1));
    return static_cast<float>(glm::length(a - b));
}

float SegmentBoxDistance(const Vec3& half, const Vec3& p0, const Vec3& p1) {
    const Box box{D3(half)};
    D3 inside;
    if (Crosses(box, D3(p0), D3(p1), inside)) return 0.0f;
    return static_cast<float>(SegmentToBox(box, D3(p0), D3(p1)).distance);
}

std::optional<CapsuleBoxHit> SweepCapsuleBox(const Vec3& half, const Vec3& p0f, const Vec3& p1f, float radius,
                                             const Vec3& dirf, float maxDistance) {
    const Box box{D3(half)};
    const D3 p0(p0f), p1(p1f), v(dirf);
    const double r = radius, limit = maxDistance;
    const auto bounds = BoundsMeet(box, glm::min(p0, p1) - r, glm::max(p0, p1) + r, v, limit);
    if (!bounds) return std::nullopt;

    Touch touch;
    if (bounds->axis < 0) {
        if (box.Holds(p0, r) && box.Holds(p1, r)) return std::nullopt;  // wholly inside
        D3 inside;
        const Closest closest =
            Crosses(box, p0, p1, inside) ? Closest{0.0, inside, inside} : SegmentToBox(box, p0, p1);
        if (closest.distance <= r) {
            const D3 n = OutwardAt(box, p0, p1, closest);
            if (glm::dot(n, v) >= -kAlongSurface) return std::nullopt;
            return CapsuleBoxHit{0.0f, Vec3(n), Vec3(closest.onBox)};
        }
    }
    if (bounds->axis < 0 || !FaceTouch(box, p0, p1, v, r, *bounds, touch)) {
        SphereAgainstBox(box, p0, v, r, limit, touch);
        SphereAgainstBox(box, p1, v, r, limit, touch);
        SegmentAgainstBox(box, p0, p1, v, r, limit, touch);
    }
    if (touch.time > limit || glm::dot(touch.normal, v) >= -kAlongSurface) return std::nullopt;
    return CapsuleBoxHit{static_cast<float>(touch.time), Vec3(glm::normalize(touch.normal)), Vec3(touch.point)};
}

}  // namespace dh
