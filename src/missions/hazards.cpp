/*
 * Turns trigger and collision contacts into mission outcomes: a stop that completes an objective,
 * a crash that loses the level, or a prompt in the instruction text. The contact handlers filter
 * by tag first, then ask GameManager for the level or hand it the result, so the components never
 * call each other. A crash disables the chase camera; after a water loss, the callback left in
 * GameManager.action puts the fallen object back and, for the plane, enables the camera again. The
 * stopping zone spreads its work over a routine, with a set of object ids keeping repeated
 * contacts from starting it twice.
 */
#include "missions/hazards.h"

#include "flight/plane_camera_smooth_follow.h"
#include "flight/plane_controller.h"
#include "platform/core/audio.h"
#include "platform/core/camera.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "state/game_manager.h"

namespace {

// A null object counts as no match, so after a true result the caller may dereference
// e.other_object.
bool Tagged(const te::ContactEvent& e, const char* tag) {
    const te::SceneObject* o = e.other_object.get();
    return o != nullptr && o->compare_tag(tag);
}

// Disables the follow component and leaves the camera object alone, so RevivePlacement can bring
// the chase back by enabling it.
void StopChaseCamera(const te::Ref<te::SceneObject>& camera) {
    te::SceneObject* holder = camera.get();
    if (auto* chase = holder ? holder->get_component<PlaneCameraSmoothFollow>() : nullptr)
        chase->set_enabled(false);
}

// The template waits inactive in the scene; its copy goes off.
void Explode(te::Scene& scene, const te::Ref<te::SceneObject>& blast, const te::Vec3& at) {
    // Without a template only the effect is skipped; the callers still go on to GameLoose.
    if (const te::SceneObject* effect = blast.get())
        scene.instantiate(*effect, at, glm::identity<te::Quat>()).set_active(true);
}

// The prompts are exact texts: full-width commas, ASCII dots.
constexpr const char* kLiftUp5 = "把你的飞机抬起来，这样你才能活下来.";
// Used by both prompts: LiftUp shows it on level 8, SpeedDown on level 5. The two lift texts
// around it differ only in the closing dot.
constexpr const char* kSlowDown = "放慢你的速度，这样你就可以停车......";
constexpr const char* kLiftUp8 = "把你的飞机抬起来，这样你才能活下来";

}  // namespace

// ------------------------------------------------------------------ CollisionScript

te::AudioSource* CollisionScript::EngineSound() {
    // Looks the source up on each call instead of keeping a pointer that could outlive the plane.
    // Callers must test for null.
    te::SceneObject* p = plane.get();
    return p ? p->get_component_in_children<te::AudioSource>(true) : nullptr;
}

void CollisionScript::on_start() {
    // Arms the latch that on_frame uses to start the sound once per throttle opening.
    once = true;
    if (te::AudioSource* sound = EngineSound()) {
        sound->set_enabled(true);
    } else {
        steps_.Report()("plane with an AudioSource has not been assigned");
    }
}

void CollisionScript::on_frame() {
    const te::Slider* slider = throttle.get();
    if (slider == nullptr) return;
    const float t = slider->value();
    // The latch keeps the sound from restarting on each frame. With the slider at 0, 0.3, 0.6, 0
    // the sound starts at 0.3, is left alone at 0.6, and stops at 0, which arms the latch again.
    if (t > 0 && t <= 1 && once) {
        once = false;
        if (te::AudioSource* sound = EngineSound()) {
            sound->stop();
            sound->play();
        }
    } else if (t == 0) {
        once = true;
        if (te::AudioSource* sound = EngineSound()) sound->stop();
    }
}

void CollisionScript::on_trigger_enter(const te::ContactEvent& e) {
    if (!Tagged(e, "Player")) return;
    te::SceneObject& arriving = *e.other_object;
    if (auto* controls = arriving.get_component<PlaneController>()) {
        // Speed and throttle are cut on each contact by the plane, even while a stop is already
        // under way.
        controls->moveSpeed = 20;
    } else {
        steps_.Report()("PlaneController on \"Player\" has not been assigned");
    }
    // on_frame then reads 0, stops the engine sound and arms the latch.
    if (te::Slider* slider = throttle.get()) slider->set_value(0);
    // insert gives false for an id already in the set, so a contact during a running stop starts
    // no second Plane_Stop.
    if (!stopping_.insert(arriving.id()).second) return;
    start_routine(Plane_Stop(e.other));
}

te::Routine CollisionScript::Plane_Stop(te::Ref<te::Collider> other) {
    // The id is read before the first wait, because the collider may be gone when the entry has to
    // be erased.
    const std::uint64_t arriving = other ? other->object().id() : 0;
    const int level = GameManager::Instance(engine()).CurrentLevel;
    // On level 5 or 8 the cover starts at 2 s, the body is frozen at 3 s, and the objective
    // completes at 4 s. On another level the routine only erases its entry, so a later contact can
    // start it again.
    if (level == 5 || level == 8) {
        Fades fades(engine());
        co_await te::wait(2.0);
        fades.Cover(1);
        co_await te::wait(1.0);
        // Resolved again after the waits; if the collider has gone, the freeze is skipped but the
        // objective still completes.
        if (te::Collider* c = other.get()) {
            if (te::RigidBody* body = BodyOf(c->object())) body->set_kinematic(true);
        }
        fades.Uncover(1);
        co_await te::wait(1.0);
        GameManager::Instance(engine()).TaskComplete();
    }
    stopping_.erase(arriving);
}

// ------------------------------------------------------------------ crashes

void CollisionAirPlaneBuilding::on_collision_begin(const te::ContactEvent& e) {
    if (!Tagged(e, "Buildings")) return;
    StopChaseCamera(camera);
    // The blast appears at this component's own position, unlike in WaterScript, where it appears
    // at the object that fell in.
    Explode(scene(), blast, transform().position());
    GameManager::Instance(engine()).GameLoose();
}

void WaterScript::on_trigger_enter(const te::ContactEvent& e) {
    static constexpr const char* kAccepted[] = {"Player", "Car1",   "Car2",
                                                "Person", "Tycoon", "StandingMan"};
    bool accepted = false;
    for (const char* tag : kAccepted)
        accepted = accepted || Tagged(e, tag);
    if (!accepted) return;
    StopChaseCamera(camera);
    Explode(scene(), blast, e.other_object->transform().position());
    GameManager::Instance(engine()).GameLoose();
    // The callback runs after this event is over, so it carries its own reference to the collider,
    // and RevivePlacement resolves that on use.
    te::Ref<te::Collider> fell_in = e.other;
    GameManager::Instance(engine()).action =
        te::OwnedCallback<>(*this, [fell_in] { RevivePlacement(fell_in); });
}

void WaterScript::RevivePlacement(const te::Ref<te::Collider>& fell_in) {
    te::Collider* c = fell_in.get();
    if (c == nullptr) return;
    te::SceneObject& o = c->object();
    if (o.compare_tag("Player")) {
        o.transform().set_position({143, 162, -108});
        // This method is static and has no camera field to use, so it reaches the chase component
        // through the scene's main camera.
        if (te::Camera* main = te::Camera::main(o.scene())) {
            if (auto* chase = main->object().get_component<PlaneCameraSmoothFollow>())
                chase->set_enabled(true);
        }
    } else {
        o.transform().set_position({1, 162, 1});
    }
    o.transform().set_rotation(glm::identity<te::Quat>());
    // Brought back at rest: the fall's speed would carry on into the revived level.
    if (te::RigidBody* body = BodyOf(o)) {
        body->set_velocity({0, 0, 0});
        body->set_angular_velocity({0, 0, 0});
    }
}

// ------------------------------------------------------------------ prompts

void LiftUp::on_trigger_enter(const te::ContactEvent& e) {
    if (!Tagged(e, "Player")) return;
    const int level = GameManager::Instance(engine()).CurrentLevel;
    if (level == 5) steps_.SetInstruction(kLiftUp5);
    if (level == 8) steps_.SetInstruction(kSlowDown);
}

void SpeedDown::on_trigger_enter(const te::ContactEvent& e) {
    if (!Tagged(e, "Player")) return;
    // The levels are paired the other way round from LiftUp: level 5 gets the slow-down text here
    // and the lift text there, level 8 the reverse.
    const int level = GameManager::Instance(engine()).CurrentLevel;
    if (level == 5) steps_.SetInstruction(kSlowDown);
    if (level == 8) steps_.SetInstruction(kLiftUp8);
}

void Destory::on_start() {
    scene().destroy(object(), 1.0);
}

void CollisionScript::register_type(te::Registry& r) {
    // The quoted names are separate from the C++ member names, so renaming a member leaves them as
    // they are. The latch, the id set and steps_ are not registered and start from their defaults.
    r.component<CollisionScript>("CollisionScript")
        .field("planeControls", &CollisionScript::planeControls)
        .field("plane", &CollisionScript::plane)
        .field("throttle", &CollisionScript::throttle);
}

void CollisionAirPlaneBuilding::register_type(te::Registry& r) {
    r.component<CollisionAirPlaneBuilding>("CollisionAirPlaneBuilding")
        .field("Image", &CollisionAirPlaneBuilding::Image)
        .field("blast", &CollisionAirPlaneBuilding::blast)
        .field("camera", &CollisionAirPlaneBuilding::camera);
}

void WaterScript::register_type(te::Registry& r) {
    r.component<WaterScript>("WaterScript")
        .field("blast", &WaterScript::blast)
        .field("camera", &WaterScript::camera);
}

void LiftUp::register_type(te::Registry& r) {
    r.component<LiftUp>("LiftUp");
}

void SpeedDown::register_type(te::Registry& r) {
    r.component<SpeedDown>("SpeedDown");
}

void Destory::register_type(te::Registry& r) {
    r.component<Destory>("Destory");
}
