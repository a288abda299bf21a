// One frame of one physics step at level scale while playing: both cars driving on their
// raycast vehicles, the aeroplane flying under its controller, among 2,000 static colliders.
#include <benchmark/benchmark.h>

#include <random>

#include "flight/flight_types.h"
#include "flight/plane_controller.h"
#include "platform/core/core.h"
#include "platform/packages/package_types.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"
#include "scenery.h"

namespace {

struct Drive {
    te::Engine engine{
        te::EngineConfig{.types = {te::register_core_types, te::register_physics_types,
                                   te::register_package_types}}};

    Drive() {
        te::Log::set_stderr_enabled(false);
        auto& scene = engine.scene();
        std::mt19937 rng(7);
        auto& ground = scene.create_object("ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<te::BoxCollider>().set_size({600, 1, 600});
        // 2,000 static pieces around a clear square in the middle where the cars drive.
        bench::add_scenery(scene, rng, 1999, 250, 60);
        auto& rig = scene.create_object("Drive");
        controls = &rig.add_component<te::DrivingControls>();
        for (int i = 0; i < 2; ++i) {
            auto& car = scene.create_object("Car" + std::to_string(i + 1));
            car.transform().set_position({i * 10.0f, 0.8f, 0});
            car.add_component<te::RigidBody>();
            car.add_component<te::BoxCollider>().set_size({1.8f, 0.6f, 4.2f});
            car.add_component<te::VehicleController>();
        }
        auto& plane = scene.create_object("Plane");
        plane.transform().set_position({0, 80, -40});
        auto& body = plane.add_component<te::RigidBody>();
        body.set_use_gravity(false);
        body.set_drag(0.2f);  // keeps its cruise below the speed of sound
        plane.add_component<te::BoxCollider>().set_size({4, 1, 6});
        auto& flight = plane.add_component<PlaneController>();
        flight.forwardInput = 0.3f;
        engine.run_frames(50, 0.02f);
        first_car = engine.scene().find("Car1")->get_component<te::VehicleController>();
        controls->set_steering(1);  // round and round the clear square
        for (int i = 0; i < 200; ++i)
            frame();
    }
    // The on-screen pedal held as a player's thumb would, keeping the cars near 15 m/s.
    void frame() {
        controls->set_throttle(first_car->speed() < 15 ? 1.0f : 0.0f);
        engine.step(0.02f);
    }
    te::DrivingControls* controls = nullptr;
    te::VehicleController* first_car = nullptr;
};

void BM_DrivingAndFlyingStep(benchmark::State& state) {
    Drive drive;
    for (auto _ : state)
        drive.frame();
    // Shown beside the time, so a run that stopped driving is seen at once.
    state.counters["car_m_per_s"] = drive.first_car->speed();
    auto* plane = drive.engine.scene().find("Plane")->get_component<te::RigidBody>();
    state.counters["plane_m_per_s"] = glm::length(plane->velocity());
}
BENCHMARK(BM_DrivingAndFlyingStep)->Unit(benchmark::kMicrosecond);

}  // namespace
