/*
 * Gives physics tests a base class that builds scenes from plain calls and records the events they
 * cause. Listeners attached through listen() append to one journal, heard_, in the order their
 * handlers run, and tests compare or count its entries. The note comes before the optional
 * reaction, so what a reaction changes shows only in later entries.
 */
#pragma once
// Small physics scenes built in code, and a component that writes down the events it gets.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/engine_test.h"

namespace te::test {

struct Heard {
    std::string kind;      // "trigger" or "collision"
    std::string listener;  // object the component sits on
    std::string self;      // object of our own collider
    std::string other;     // object of the other collider
    std::string other_tag;
    // Compares all five strings, so a whole journal can be checked with one EXPECT_EQ.
    bool operator==(const Heard&) const = default;
};

// Lets gtest print entries as readable text when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << h.kind << " at " << h.listener << " (" << h.self << " x " << h.other << ", tag "
              << h.other_tag << ")";
}

// Notes every event; an optional reaction runs after the note.
class Listener : public Component {
  public:
    // Not owned; while it is null nothing is noted, but the reaction still runs.
    std::vector<Heard>* journal = nullptr;
    std::function<void(Listener&, const ContactEvent&)> react;

    void on_trigger_enter(const ContactEvent& e) override { note("trigger", e); }
    void on_collision_begin(const ContactEvent& e) override { note("collision", e); }

  private:
    void note(const char* kind, const ContactEvent& e) {
        // The strings are copied out first, with "?" for a missing collider or object, so the
        // entry outlasts whatever the reaction destroys.
        Heard h{kind, object().name(), e.self ? e.self->object().name() : "?",
                e.other ? e.other->object().name() : "?",
                e.other_object ? e.other_object->tag() : "?"};
        if (journal) journal->push_back(h);
        // Keep this last: a reaction may destroy the object this listener sits on.
        if (react) react(*this, e);
    }
};

enum class Body { none, dynamic, kinematic };

class PhysicsTest : public EngineTest {
  protected:
    static constexpr float kStep = 0.02f;

    PhysicsTest() : EngineTest(with_types({register_core_types, register_physics_types})) {}

    PhysicsWorld& world() { return engine().system<PhysicsWorld>(); }

    // One frame of exactly one fixed step.
    void steps(int n) { frames(n, kStep); }

    SceneObject& object(const std::string& name, const Vec3& at, Body body = Body::none,
                        SceneObject* parent = nullptr) {
        SceneObject& o = scene().create_object(name, parent);
        // A world position set after the parent is known, so `at` is not relative to the parent.
        o.transform().set_position(at);
        // With no body of its own, an object's collider is static, or part of a body above it.
        if (body != Body::none) {
            auto& rb = o.add_component<RigidBody>();
            rb.set_kinematic(body == Body::kinematic);
        }
        return o;
    }

    BoxCollider& add_box(SceneObject& o, const Vec3& size, bool trigger = false) {
        auto& c = o.add_component<BoxCollider>();
        c.set_size(size);
        c.set_trigger(trigger);
        return c;
    }

    SceneObject& box(const std::string& name, const Vec3& at, const Vec3& size,
                     Body body = Body::none, bool trigger = false) {
        SceneObject& o = object(name, at, body);
        add_box(o, size, trigger);
        return o;
    }

    Listener& listen(SceneObject& o) {
        auto& l = o.add_component<Listener>();
        l.journal = &heard_;
        return l;
    }

    // The object must have a RigidBody; the pointer is not checked.
    RigidBody& body_of(SceneObject& o) { return *o.get_component<RigidBody>(); }

    size_t count(const std::string& kind, const std::string& listener) const {
        size_t n = 0;
        for (const Heard& h : heard_)
            if (h.kind == kind && h.listener == listener) ++n;
        return n;
    }

    std::vector<Heard> heard_;
};

}  // namespace te::test
