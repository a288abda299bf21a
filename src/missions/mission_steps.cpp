/*
 * Finds the level controller, and the body or vehicle behind an object, afresh on each call, so
 * nothing here keeps a pointer between calls, and reports a missing controller or text instead of
 * failing.
 */
#include "missions/mission_steps.h"

#include "platform/core/scene.h"
#include "platform/core/ui.h"
#include "platform/packages/vehicle.h"

Velk_GameController* MissionSteps::Controller() {
    Velk_GameController* gc = owner_.scene().first_component<Velk_GameController>();
    if (gc == nullptr) report_("No Velk_GameController has been assigned");
    return gc;
}

std::optional<PlayMode> MissionSteps::Play() {
    if (Velk_GameController* gc = Controller()) return PlayMode(owner_.scene(), *gc, report_);
    return std::nullopt;
}

te::SceneObject* MissionSteps::Tagged(const char* tag) {
    return FindTagged(owner_.scene(), report_, tag);
}

void MissionSteps::SetInstruction(const char* text) {
    Velk_GameController* gc = Controller();
    if (gc == nullptr) return;
    if (te::Text* t = gc->Game_Elements.InstructionText.get()) {
        t->text = text;
    } else {
        report_("Game_Elements.InstructionText has not been assigned");
    }
}

te::RigidBody* BodyOf(te::SceneObject& object) {
    // The object's own body wins over a parent's.
    if (auto* body = object.get_component<te::RigidBody>()) return body;
    return object.get_component_in_parent<te::RigidBody>();
}

te::VehicleController* VehicleOf(te::SceneObject& object) {
    if (auto* vehicle = object.get_component<te::VehicleController>()) return vehicle;
    // A collider on a part may have no vehicle itself, so the search goes on at the object that
    // carries its body; null means neither has one.
    te::RigidBody* body = BodyOf(object);
    return body ? body->object().get_component<te::VehicleController>() : nullptr;
}
