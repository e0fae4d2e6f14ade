/*
 * Stateless rotation and vector helpers. Near-zero lengths and angles take early returns or a
 * fallback axis, which keeps divisions away from zero. Both step functions return the target
 * itself once it is in reach, so repeated positive steps land exactly on it.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace dh {

Quat QuatFromEulerDegrees(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat yaw = glm::angleAxis(r.y, kUp);
    const Quat pitch = glm::angleAxis(r.x, kRight);
    const Quat roll = glm::angleAxis(r.z, kForward);
    return glm::normalize(yaw * pitch * roll);
}

Vec3 EulerDegreesFromQuat(const Quat& q) {
    // Inverse of yaw * pitch * roll.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float pitch = std::asin(sinPitch);
    float yaw = 0.0f;
    float roll = 0.0f;
    if (std::abs(sinPitch) < 0.9999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near straight up or down, yaw and roll turn about the same axis, so roll stays 0 and yaw
        // takes both: pitch 90, yaw 50, roll 20 reads back as yaw 30.
        yaw = std::atan2(-m[0][2], m[0][0]);
    }
    return glm::degrees(Vec3{pitch, yaw, roll});
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Quat{1, 0, 0, 0};
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // With `up` parallel to `forward` the cross product vanishes, so an axis well away from f
    // replaces it.
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quat bb = b;
    if (glm::dot(a, b) < 0.0f) bb = -b;
    return glm::normalize(glm::slerp(a, bb, t));
}

float AngleDegrees(const Quat& a, const Quat& b) {
    // The dot is the cosine of half the angle; abs puts q and -q, the same rotation, 0 degrees
    // apart, and min stops rounding from pushing acos out of its domain.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = AngleDegrees(from, to);
    if (angle <= maxDegrees || angle < 1e-5f) return to;
    // 90 degrees apart with a limit of 30 gives t = 1/3.
    return Slerp(from, to, maxDegrees / angle);
}

float AngleBetween(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0.0f;
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxDistance) {
    const Vec3 d = to - from;
    const float len = glm::length(d);
    if (len <= maxDistance || len < 1e-9f) return to;
    // A negative maxDistance moves away from `to`; in RotateTowards, Slerp's clamp holds `from`
    // instead.
    return from + d / len * maxDistance;
}

float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

}  // namespace dh
