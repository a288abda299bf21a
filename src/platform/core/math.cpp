#include "platform/core/math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace te {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// The last answers of a pure function of N floats, by the input's bits: parts turned every
// frame by their Euler angles ask the same conversions again and again while they stand still.
// Per thread, so threads never share one.
template <size_t N, class Out>
class Remembered {
  public:
    template <class Work>
    Out get(const float (&in)[N], Work&& work) {
        std::array<std::uint32_t, N> bits;
        std::memcpy(bits.data(), in, sizeof(bits));
        std::uint32_t h = 0;
        for (std::uint32_t b : bits)
            h = (h ^ b) * 0x9e3779b1u;
        Entry& e = entries_[h >> (32 - kBits)];
        if (e.used && e.bits == bits) return e.out;
        e.out = work();
        e.bits = bits;
        e.used = true;
        return e.out;
    }

  private:
    static constexpr int kBits = 6;
    struct Entry {
        std::array<std::uint32_t, N> bits{};
        Out out{};
        bool used = false;
    };
    std::array<Entry, size_t{1} << kBits> entries_{};
};

Quat euler_to_quat_now(const Vec3& d);
Vec3 quat_to_euler_now(const Quat& q);
}  // namespace

Quat quat_identity() {
    return Quat(1, 0, 0, 0);
}

Quat angle_axis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

float wrap_degrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
    return r;
}

Quat euler_to_quat(const Vec3& d) {
    thread_local Remembered<3, Quat> known;
    const float in[3] = {d.x, d.y, d.z};
    return known.get(in, [&] { return euler_to_quat_now(d); });
}

Vec3 quat_to_euler(const Quat& q) {
    thread_local Remembered<4, Vec3> known;
    const float in[4] = {q.w, q.x, q.y, q.z};
    return known.get(in, [&] { return quat_to_euler_now(q); });
}

namespace {

Quat euler_to_quat_now(const Vec3& d) {
    // Standard right-handed rotation matrices give the game's left-handed senses when read
    // with +z forward: +y turns forward towards +x, +x tips the nose down, +z lifts +x.
    return angle_axis(d.y, kUp) * angle_axis(d.x, kRight) * angle_axis(d.z, kForward);
}

Vec3 quat_to_euler_now(const Quat& q) {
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

}  // namespace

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
