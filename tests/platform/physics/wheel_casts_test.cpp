// A car's wheel rays cast together drive it exactly as the same rays cast one by one.
#include <cstring>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/raycast_vehicle.h"

namespace te {
namespace {

// Where the chassis and each wheel stood after a step, as bits.
struct Snapshot {
    Vec3 position;
    Quat rotation;
    std::vector<physics_detail::WheelReading> wheels;
};

bool same_bits(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

class WheelCastTest : public test::PhysicsTest {
  protected:
    // Ground of every kind a wheel meets: two road pieces overlapping at one height (a wheel
    // on the seam hits both at the same distance), a kerb, a ramp turned about two axes, a
    // round bump, a log, a mesh, and a trigger over the road the rays pass through.
    void Terrain() {
        box("road", {0, -0.5f, 60}, {200, 1, 200});
        box("seam", {3, -0.5f, 20}, {6, 1, 20});
        box("kerb", {-3, 0.05f, 105}, {2, 0.1f, 40});
        SceneObject& ramp = box("ramp", {1.5f, -0.4f, 18}, {6, 1, 8});
        ramp.transform().set_euler_angles({-8, 20, 0});
        object("bump", {-1, -0.8f, 45}).add_component<SphereCollider>().set_radius(1.0f);
        auto& log = object("log", {0, 0.05f, 60}).add_component<CapsuleCollider>();
        log.set_direction(0);
        log.set_radius(0.15f);
        log.set_height(8);
        auto& mesh = object("mesh", {0, 0.02f, 75}).add_component<MeshCollider>();
        mesh.set_vertices({{-6, 0, -6}, {6, 0.4f, -6}, {6, 0, 6}, {-6, 0.3f, 6}});
        mesh.set_triangles({0, 1, 2, 0, 2, 3});
        box("gate", {0, 1, 10}, {8, 2, 1}, test::Body::none, true);
    }

    // Drives a car over the terrain, steering this way and that, and notes every step.
    std::vector<Snapshot> Drive(bool batched) {
        Terrain();
        SceneObject& car = box("car", {0.5f, 0.9f, 0}, {1.8f, 0.6f, 4.2f}, test::Body::dynamic);
        RigidBody& body = body_of(car);
        body.set_mass(1200);
        physics_detail::VehicleSetup setup;
        setup.wheels = {{{-0.8f, -0.1f, 1.3f}, true},
                        {{0.8f, -0.1f, 1.3f}, true},
                        {{-0.8f, -0.1f, -1.3f}, false},
                        {{0.8f, -0.1f, -1.3f}, false}};
        physics_detail::RaycastVehicle vehicle;
        vehicle.configure(setup);
        vehicle.set_batched_casts(batched);
        std::vector<Snapshot> seen;
        for (int i = 0; i < 600; ++i) {
            const float steer = i % 100 < 50 ? 0.05f : -0.05f;
            const float force = i < 450 ? 4000.0f : 0.0f;
            const float brake = i < 450 ? 0.0f : 3000.0f;
            vehicle.update(body, kStep, force, brake, steer);
            steps(1);
            Snapshot s{car.transform().position(), car.transform().rotation(), {}};
            for (std::size_t w = 0; w < vehicle.wheel_count(); ++w)
                s.wheels.push_back(vehicle.wheel(w));
            seen.push_back(s);
        }
        return seen;
    }
};

TEST_F(WheelCastTest, CastTogetherTheWheelsDriveTheCarAsCastOneByOne) {
    const std::vector<Snapshot> alone = Drive(false);
    restart(with_types({register_core_types, register_physics_types}));
    const std::vector<Snapshot> together = Drive(true);
    ASSERT_EQ(alone.size(), together.size());
    // The drive crosses the seam, the ramp, the bump, the log, the mesh and the kerb.
    EXPECT_GT(alone.back().position.z, 120.0f);
    int airborne = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        const Snapshot& a = alone[i];
        const Snapshot& b = together[i];
        ASSERT_TRUE(same_bits(&a.position, &b.position, sizeof(Vec3))) << "step " << i;
        ASSERT_TRUE(same_bits(&a.rotation, &b.rotation, sizeof(Quat))) << "step " << i;
        ASSERT_EQ(a.wheels.size(), b.wheels.size());
        for (std::size_t w = 0; w < a.wheels.size(); ++w) {
            const auto& x = a.wheels[w];
            const auto& y = b.wheels[w];
            ASSERT_EQ(x.contact, y.contact) << "step " << i << " wheel " << w;
            ASSERT_TRUE(same_bits(&x.suspension_length, &y.suspension_length, sizeof(float)) &&
                        same_bits(&x.rotation, &y.rotation, sizeof(float)) &&
                        same_bits(&x.local_position, &y.local_position, sizeof(Vec3)))
                << "step " << i << " wheel " << w;
            if (!x.contact) ++airborne;
        }
    }
    // Some wheels left the ground on the way: misses are compared too.
    EXPECT_GT(airborne, 0);
}

}  // namespace
}  // namespace te
