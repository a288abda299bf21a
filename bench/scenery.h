#pragma once
// Static scenery at level scale for the benchmarks: buildings, posts and rocks (boxes,
// spheres, capsules) scattered over a square field, optionally around a clear middle.
#include <cmath>
#include <random>
#include <string>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace bench {

// `count` pieces over [-half, half]^2 outside [-clear, clear]^2, drawn from `rng`.
inline void add_scenery(te::Scene& scene, std::mt19937& rng, int count, float half,
                        float clear = 0) {
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 1; i <= count; ++i) {
        auto& o = scene.create_object("scenery" + std::to_string(i));
        float x = 0, z = 0;
        do {
            x = -half + 2 * half * u(rng);
            z = -half + 2 * half * u(rng);
        } while (std::abs(x) < clear && std::abs(z) < clear);
        o.transform().set_position({x, 0, z});
        o.transform().set_euler_angles({0, 360 * u(rng), 0});
        switch (i % 3) {
            case 0:
                o.add_component<te::BoxCollider>().set_size({2 + 4 * u(rng), 6, 2 + 4 * u(rng)});
                break;
            case 1:
                o.add_component<te::SphereCollider>().set_radius(0.5f + u(rng));
                break;
            default:
                o.add_component<te::CapsuleCollider>().set_height(3 + 2 * u(rng));
                break;
        }
    }
}

}  // namespace bench
