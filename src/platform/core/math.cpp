#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace te {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
}  // namespace

Quat quat_identity() {
    return Quat(1, 0, 0, 0);
}

Quat angle_axis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

Quat euler_to_quat(const Vec3& d) {
    // Standard right-handed rotation matrices give the game's left-handed senses when read
    // with +z forward: +y turns forward towards +x, +x tips the nose down, +z lifts +x.
    return angle_axis(d.y, kUp) * angle_axis(d.x, kRight) * angle_axis(d.z, kForward);
}

float wrap_degrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
    return r;
}

Vec3 quat_to_euler(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
    const float m20 = m[0][2], m00 = m[0][0];
    float x, y, z;
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Gimbal lock: put all the remaining turn into the heading.
        x = sx > 0 ? 3.14159265f / 2 : -3.14159265f / 2;
        y = std::atan2(-m20, m00);
        z = 0;
    }
    return {wrap_degrees(x * kRadToDeg), wrap_degrees(y * kRadToDeg), wrap_degrees(z * kRadToDeg)};
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return quat_identity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Up parallel to forward: any perpendicular will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kRight, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

float delta_angle(float a, float b) {
    float d = wrap_degrees(b - a);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

float lerp_angle(float a, float b, float t) {
    return a + delta_angle(a, b) * clamp01(t);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, clamp01(t));
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    // Interpolate towards the nearer of b and -b, so the path is the short one.
    const Quat bb = glm::dot(a, b) < 0 ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
           a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt) {
    smooth_time = std::max(0.0001f, smooth_time);
    const float omega = 2.0f / smooth_time;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0.0f;
    }
    return out;
}

float smooth_damp_angle(float current, float target, float& velocity, float smooth_time, float dt) {
    target = current + delta_angle(current, target);
    return smooth_damp(current, target, velocity, smooth_time, dt);
}

}  // namespace te
