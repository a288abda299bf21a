#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/math.h"

namespace te {
namespace {

void expect_vec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Axes of known rotations: heading turns right, pitch puts the nose down, roll lifts the right
// wing. Everything in flight and missions rests on these.
struct AxisCase {
    Vec3 euler;
    Vec3 forward, up, right;
};

TEST(EulerConvention, AxesOfKnownRotations) {
    const AxisCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // heading right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},   // nose straight down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // right wing up
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // heading left
        {{-30, 0, 0}, {0, 0.5f, 0.8660254f}, {0, 0.8660254f, -0.5f}, {1, 0, 0}},  // nose up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        const Quat q = euler_to_quat(c.euler);
        expect_vec(q * kForward, c.forward);
        expect_vec(q * kUp, c.up);
        expect_vec(q * kRight, c.right);
    }
}

TEST(EulerConvention, OrderIsHeadingThenPitchThenRoll) {
    const Vec3 e{20, 45, 10};
    const Quat expected = angle_axis(45, kUp) * angle_axis(20, kRight) * angle_axis(10, kForward);
    const Quat q = euler_to_quat(e);
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-6f);
    // Pitching a turned plane tips its nose down along its own heading.
    expect_vec(euler_to_quat({30, 90, 0}) * kForward, {0.8660254f, -0.5f, 0});
}

TEST(EulerConvention, ReadBackLiesInZeroTo360AndRoundTrips) {
    const Vec3 cases[] = {{0, 0, 0},      {-10, 0, 0},   {0, -10, 0},     {0, 0, -10},
                          {10, 20, 30},   {45, 270, 5},  {-45, 181, 359}, {80, 10, -170},
                          {0, 359.5f, 0}, {-89, 200, 90}};
    for (const auto& e : cases) {
        SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
        const Vec3 back = quat_to_euler(euler_to_quat(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            EXPECT_NEAR(delta_angle(back[i], e[i]), 0.0f, 1e-3f);
        }
    }
    EXPECT_NEAR(quat_to_euler(euler_to_quat({-10, 0, 0})).x, 350.0f, 1e-3f);
    EXPECT_NEAR(quat_to_euler(euler_to_quat({0, 0, -10})).z, 350.0f, 1e-3f);
}

// The conversions remember recent answers: asked again, in another order and among many other
// inputs that share their places, each must give what it gave the first time, to the bit.
TEST(EulerConvention, RepeatedConversionsGiveTheFirstAnswerExactly) {
    std::vector<Vec3> angles;
    for (int i = 0; i < 600; ++i)
        angles.push_back({static_cast<float>(i % 7) * 13.1f, static_cast<float>(i) * 0.61f,
                          static_cast<float>(i % 11) * -3.3f});
    angles.push_back({0.0f, -0.0f, 0.0f});  // signed zeros are inputs of their own
    angles.push_back({-0.0f, 0.0f, -0.0f});
    std::vector<Quat> quats;
    std::vector<Vec3> back;
    for (const Vec3& a : angles) {
        quats.push_back(euler_to_quat(a));
        back.push_back(quat_to_euler(quats.back()));
    }
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < angles.size(); ++k) {
            const size_t i = pass == 0 ? angles.size() - 1 - k : (k * 13) % angles.size();
            EXPECT_TRUE(same(euler_to_quat(angles[i]), quats[i])) << i;
            EXPECT_TRUE(same(quat_to_euler(quats[i]), back[i])) << i;
        }
}

TEST(EulerConvention, StraightDownKeepsTheHeading) {
    const Vec3 back = quat_to_euler(euler_to_quat({90, 30, 0}));
    EXPECT_NEAR(back.x, 90.0f, 1e-2f);
    expect_vec(euler_to_quat(back) * kForward, euler_to_quat({90, 30, 0}) * kForward, 1e-3f);
    expect_vec(euler_to_quat(back) * kUp, euler_to_quat({90, 30, 0}) * kUp, 1e-3f);
}

TEST(AngleMath, ShorterArc) {
    EXPECT_FLOAT_EQ(delta_angle(350, 10), 20);
    EXPECT_FLOAT_EQ(delta_angle(10, 350), -20);
    EXPECT_FLOAT_EQ(delta_angle(0, 180), 180);  // (-180, 180]
    EXPECT_FLOAT_EQ(delta_angle(180, 0), 180);
    EXPECT_FLOAT_EQ(lerp_angle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(lerp_angle(10, 20, 2.0f), 20);  // fraction clamped
    EXPECT_FLOAT_EQ(wrap_degrees(-10), 350);
    EXPECT_FLOAT_EQ(wrap_degrees(720), 0);
}

TEST(AngleMath, SmoothDampAngleGoesTheShortWayAndSettles) {
    float v = 0;
    float a = 350;
    float first = smooth_damp_angle(a, 20, v, 0.3f, 1.0f / 60);
    EXPECT_GT(first, 350.0f);  // towards 380, not down towards 20
    a = first;
    for (int i = 0; i < 600; ++i)
        a = smooth_damp_angle(a, 20, v, 0.3f, 1.0f / 60);
    EXPECT_NEAR(wrap_degrees(a), 20.0f, 1e-3f);
}

TEST(Rotations, LookRotationPointsForwardWithUpNearest) {
    const Quat q = look_rotation({1, 0, 1}, kUp);
    expect_vec(q * kForward, glm::normalize(Vec3(1, 0, 1)));
    expect_vec(q * kUp, kUp);
    expect_vec(look_rotation({0, 0, 0}) * kForward, kForward);  // degenerate: identity
    expect_vec(look_rotation({0, 1, 0}, kUp) * kForward, kUp);  // up parallel: still valid
}

}  // namespace
}  // namespace te
