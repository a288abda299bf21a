#pragma once
// A headless engine with the physics and flight types registered, and builders for small
// fixture scenes: objects are filled in while inactive, so every body and collider is built
// once with its final settings.
#include <functional>
#include <string>

#include "flight/flight_types.h"
#include "game/game_types.h"
#include "platform/physics/physics.h"
#include "support/engine_test.h"

namespace flight_test {

// One physics step per frame.
inline constexpr float kStep = 0.02f;

// Signed reading of an engine angle in [0, 360).
inline float signed_angle(float a) {
    return a > 180 ? a - 360 : a;
}

class FlightTest : public te::test::EngineTest {
  protected:
    FlightTest() : EngineTest(with_types({register_game_types})) {}

    // Creates an object, lets `fill` add its components, then activates it.
    te::SceneObject& spawn(const std::string& name, const te::Vec3& position,
                           const std::function<void(te::SceneObject&)>& fill = {},
                           te::SceneObject* parent = nullptr) {
        te::SceneObject& o = scene().create_object(name, parent);
        o.set_active(false);
        o.transform().set_position(position);
        if (fill) fill(o);
        o.set_active(true);
        return o;
    }

    // A static slab on `layer` whose top face is at `top_y`.
    te::SceneObject& ground(float top_y, int layer = 0) {
        return spawn("Ground", {0, top_y - 0.5f, 0}, [&](te::SceneObject& o) {
            o.set_layer(layer);
            o.add_component<te::BoxCollider>().set_size({2000, 1, 2000});
        });
    }

    // A wall on `layer`: a box of `size` centred at `center`.
    te::SceneObject& wall(const te::Vec3& center, const te::Vec3& size, int layer = 0) {
        return spawn("Wall", center, [&](te::SceneObject& o) {
            o.set_layer(layer);
            o.add_component<te::BoxCollider>().set_size(size);
        });
    }

    // A free body without gravity or drag. Set its velocity once its object is active.
    te::RigidBody& body(te::SceneObject& o) {
        auto& rb = o.add_component<te::RigidBody>();
        rb.set_use_gravity(false);
        rb.set_drag(0);
        rb.set_angular_drag(0);
        rb.set_freeze_rotation(true);
        return rb;
    }

    void step(int n = 1, float dt = kStep) { frames(n, dt); }
    // An empty scene, for the next row of a table.
    void reset() { load(R"({"objects": []})"); }
};

}  // namespace flight_test
