#pragma once
// Vector and rotation math in the game's convention: y up, left-handed, forward +z,
// right +x. Euler angles in degrees, rotation = Ry * Rx * Rz, read back in [0, 360).
#include <bit>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace te {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

// The same bits, not merely equal: 0 and -0 differ, and so do a NaN's payloads. What is kept
// because a value came back unchanged compares this way, so nothing kept hides a change.
inline bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool same_bits(const Vec3& a, const Vec3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}
inline bool same_bits(const Quat& a, const Quat& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z) && same_bits(a.w, b.w);
}
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

Quat quat_identity();
// Rotation from Euler angles in degrees (x pitch, y heading, z roll).
Quat euler_to_quat(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360).
Vec3 quat_to_euler(const Quat& q);
// Rotation of `degrees` about `axis` (any length > 0).
Quat angle_axis(float degrees, const Vec3& axis);
// Rotation whose forward axis points along `forward` and whose up axis is as close to `up`
// as possible. Identity when `forward` is zero.
Quat look_rotation(const Vec3& forward, const Vec3& up = kUp);

// An angle wrapped into [0, 360).
float wrap_degrees(float degrees);
// Signed shortest difference from a to b, in (-180, 180].
float delta_angle(float a, float b);
// Moves angle a towards b by fraction t (clamped to [0, 1]) of the shorter difference.
float lerp_angle(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);   // t clamped to [0, 1]
Quat slerp(const Quat& a, const Quat& b, float t);  // t clamped to [0, 1]
Quat nlerp(const Quat& a, const Quat& b, float t);  // t clamped, normalised
float clamp01(float t);
// Critically damped spring towards `target` (angles in degrees, shorter way round).
// `velocity` carries the state between calls; no speed limit.
float smooth_damp_angle(float current, float target, float& velocity, float smooth_time, float dt);
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt);

}  // namespace te
