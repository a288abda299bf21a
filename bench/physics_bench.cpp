// Physics cost at the scale of a busy level: 200 dynamic bodies over 2,000 static colliders
// and 50 triggers; one world step, and 1,000 ray casts.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "scenery.h"

namespace {

struct Level {
    te::Engine engine;
    te::PhysicsWorld& world = engine.system<te::PhysicsWorld>();

    Level() {
        te::Log::set_stderr_enabled(false);
        te::register_physics_types(te::Registry::global());
        auto& scene = engine.scene();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        auto& ground = scene.create_object("ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<te::BoxCollider>().size = {400, 1, 400};
        // 2,000 static pieces of scenery on a 200 x 200 field: buildings, posts, rocks.
        bench::add_scenery(scene, rng, 1999, 100);
        for (int i = 0; i < 50; ++i) {
            auto& o = scene.create_object("zone" + std::to_string(i));
            o.transform().set_position({-100 + 200 * u(rng), 2, -100 + 200 * u(rng)});
            auto& c = o.add_component<te::BoxCollider>();
            c.size = {8, 4, 8};
            c.is_trigger = true;
        }
        for (int i = 0; i < 200; ++i) {
            auto& o = scene.create_object("body" + std::to_string(i));
            o.transform().set_position({-90 + 180 * u(rng), 5 + 20 * u(rng), -90 + 180 * u(rng)});
            o.add_component<te::RigidBody>().set_mass(1 + 10 * u(rng));
            if (i % 2)
                o.add_component<te::BoxCollider>().size = {1, 1, 2};
            else
                o.add_component<te::SphereCollider>().radius = 0.5f;
        }
        engine.run_frames(2, 0.02f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level;
    // Let the bodies land and settle into contacts before measuring.
    for (int i = 0; i < 100; ++i)
        level.world.physics_step(0.02f);
    for (auto _ : state)
        level.world.physics_step(0.02f);
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_Raycasts1000(benchmark::State& state) {
    Level level;
    for (int i = 0; i < 100; ++i)
        level.world.physics_step(0.02f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    struct Ray {
        te::Vec3 from, dir;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 1000; ++i)
        rays.push_back({{100 * u(rng), 3 + 2 * u(rng), 100 * u(rng)},
                        glm::normalize(te::Vec3(u(rng), -0.2f, u(rng)))});
    te::RaycastHit hit;
    for (auto _ : state) {
        int hits = 0;
        for (const Ray& r : rays)
            hits += level.world.raycast(r.from, r.dir, 50, ~0, &hit);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Raycasts1000)->Unit(benchmark::kMicrosecond);

}  // namespace
