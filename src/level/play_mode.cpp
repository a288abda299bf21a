/*
 * Carries out single play-mode changes on a scene: it finds an object by tag or takes it from the
 * caller, looks up the component it needs there, and sets one property. A failed lookup goes to
 * the shared ReportOnce and the step ends, leaving earlier settings as they were. Tag searches
 * find active objects only, so callers must show an object before naming it by tag. The controlled
 * object lives in the controller's Players[0], which these steps write but do not keep a copy of.
 */
#include "level/play_mode.h"

#include <string>

#include "flight/follow_camera.h"
#include "flight/plane_camera_smooth_follow.h"
#include "level/levels_script.h"
#include "level/velk_game_controller.h"
#include "platform/core/audio.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/ui.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"

// The text alone is the key, so the same text is logged once even if a later call asks for the
// other severity.
void ReportOnce::operator()(const std::string& what, bool error) {
    if (!reported_.insert(what).second) return;
    const std::string line = what + " in the inspector !";
    if (error) {
        te::log_error(line);
    } else {
        te::log_warning(line);
    }
}

te::SceneObject* FindTagged(te::Scene& scene, ReportOnce& report, const char* tag) {
    te::SceneObject* found = scene.find_with_tag(tag);
    if (found == nullptr) {
        report(std::string("No active object tagged \"") + tag + "\" has been assigned");
    }
    return found;
}

// Only the object's own flag changes, so an object under a hidden parent stays out of sight even
// when switched on here.
void SetActiveField(ReportOnce& report, const te::Ref<te::SceneObject>& object, bool on,
                    const char* field) {
    if (te::SceneObject* o = object.get()) {
        o->set_active(on);
    } else {
        report(std::string(field) + " has not been assigned");
    }
}

// When the tag finds nothing, the object controlled so far stays in control.
void PlayMode::SetControlled(const char* tag) {
    if (te::SceneObject* found = Tagged(tag)) SetControlledObject(found);
}

void PlayMode::SetControlledObject(te::SceneObject* object) {
    // An empty Players is reported by the controller at start.
    if (object == nullptr || controller_.Players.empty()) return;
    controller_.Players[0] = object;
}

// Works on the Canvas and not on the object's active flag. The overlay object stays active while
// its Canvas is off, so the next call can still find it by tag.
void PlayMode::SetOverlay(const char* tag, bool on) {
    te::SceneObject* overlay = Tagged(tag);
    if (overlay == nullptr) return;
    if (auto* canvas = overlay->get_component<te::Canvas>()) {
        canvas->set_enabled(on);
    } else {
        report_(std::string("Canvas on \"") + tag + "\" has not been assigned");
    }
}

void PlayMode::SetFollowTarget(const char* tag) {
    SetFollowTarget(tag, controller_.Mobile_Component.get());
}

// The rig is checked before the tag, so a missing camera is reported without searching for the
// target. If only the target is missing, the camera keeps the one it had.
void PlayMode::SetFollowTarget(const char* tag, te::SceneObject* rig) {
    auto* follow = rig ? rig->get_component_in_children<FollowCamera>() : nullptr;
    if (follow == nullptr) {
        report_("FollowCamera on Mobile_Component has not been assigned");
        return;
    }
    if (te::SceneObject* target = Tagged(tag)) follow->target = target;
}

// Searches the scene on each call; the level controller keeps its own cached reference for
// per-frame use.
te::Minimap* PlayMode::Map() {
    te::Minimap* map = scene_.first_component<te::Minimap>();
    if (map == nullptr) report_("No Minimap has been assigned");
    return map;
}

// The target is looked up first, so a missing one leaves the map on its present target.
void PlayMode::SetMinimapTarget(const char* tag) {
    te::SceneObject* target = Tagged(tag);
    if (target == nullptr) return;
    if (te::Minimap* map = Map()) map->set_target(target);
}

// Pass in_children as true when the controller may sit below the tagged object, and false to
// accept only one on the object itself.
void PlayMode::SetVehicleEnabled(const char* tag, bool on, bool in_children) {
    te::SceneObject* car = Tagged(tag);
    if (car == nullptr) return;
    auto* controller = in_children ? car->get_component_in_children<te::VehicleController>()
                                   : car->get_component<te::VehicleController>();
    if (controller == nullptr) {
        report_(std::string("VehicleController on \"") + tag + "\" has not been assigned");
        return;
    }
    controller->set_enabled(on);
}

// While kinematic, a body is not driven by forces; level 5 clears the flag on Player so that the
// plane can fly.
void PlayMode::SetKinematic(const char* tag, bool on) {
    te::SceneObject* body_object = Tagged(tag);
    if (body_object == nullptr) return;
    if (auto* body = body_object->get_component<te::RigidBody>()) {
        body->set_kinematic(on);
    } else {
        report_(std::string("RigidBody on \"") + tag + "\" has not been assigned");
    }
}

// The two lookups are independent: if one camera is missing, the other is still switched. A null
// rig produces both reports.
void PlayMode::SetRigCameras(te::SceneObject* rig, bool follow, bool plane_chase) {
    if (auto* camera = rig ? rig->get_component_in_children<FollowCamera>() : nullptr) {
        camera->set_enabled(follow);
    } else {
        report_("FollowCamera on Mobile_Component has not been assigned");
    }
    if (auto* chase = rig ? rig->get_component_in_children<PlaneCameraSmoothFollow>() : nullptr) {
        chase->set_enabled(plane_chase);
    } else {
        report_("PlaneCameraSmoothFollow on Mobile_Component has not been assigned");
    }
}

// The values are stored as given, so the caller must keep near below far, as level 5 does with 5
// and 2500.
void PlayMode::SetRigClipPlanes(te::SceneObject* rig, float near_clip, float far_clip) {
    if (auto* camera = rig ? rig->get_component_in_children<te::Camera>() : nullptr) {
        camera->far_clip = far_clip;
        camera->near_clip = near_clip;
    } else {
        report_("Camera on Mobile_Component has not been assigned");
    }
}

void PlayMode::DriveCameraFollows(te::SceneObject* car, te::SceneObject* holder) {
    // A parking hides the driving rig before it swaps cars; the camera must still be told.
    auto* camera = holder ? holder->get_component_in_children<te::VehicleCamera>(true) : nullptr;
    if (camera == nullptr) {
        report_("VehicleCamera on Drive_Cam has not been assigned");
        return;
    }
    // A null car is skipped without a report, and the camera goes on following its present one.
    if (car != nullptr) camera->follow(*car);
}

// Unlike the tag form, this one takes the object from the caller, so it also works on a car that
// is hidden or has been retagged.
void PlayMode::SetVehicleEnabled(te::SceneObject* car, bool on, bool in_children,
                                 const char* what) {
    if (car == nullptr) {
        report_(std::string(what) + " has not been assigned");
        return;
    }
    auto* controller = in_children ? car->get_component_in_children<te::VehicleController>()
                                   : car->get_component<te::VehicleController>();
    if (controller == nullptr) {
        report_(std::string("VehicleController on ") + what + " has not been assigned");
        return;
    }
    controller->set_enabled(on);
}

void PlayMode::SetKinematic(te::SceneObject* object, bool on, const char* what) {
    if (object == nullptr) {
        report_(std::string(what) + " has not been assigned");
        return;
    }
    if (auto* body = object->get_component<te::RigidBody>()) {
        body->set_kinematic(on);
    } else {
        report_(std::string("RigidBody on ") + what + " has not been assigned");
    }
}

// This search does not ask for hidden children as the object form does, so Drive_Component should
// be active first; level 7 shows it before calling this.
void PlayMode::DriveCameraFollows(const char* tag) {
    te::SceneObject* rig = controller_.Drive_Component.get();
    auto* camera = rig ? rig->get_component_in_children<te::VehicleCamera>() : nullptr;
    if (camera == nullptr) {
        report_("VehicleCamera on Drive_Component has not been assigned");
        return;
    }
    if (te::SceneObject* car = Tagged(tag)) camera->follow(*car);
}

// Position and angles are set in world terms through the transform, replacing both; nothing is
// moved when the tag finds no active object.
void PlayMode::PlaceTagged(const char* tag, const te::Vec3& position, const te::Vec3& euler) {
    if (te::SceneObject* o = Tagged(tag)) {
        o->transform().set_position(position);
        o->transform().set_euler_angles(euler);
    }
}

void PlayMode::SetPlaneSound(bool on) {
    te::SceneObject* plane = controller_.Plane.get();
    if (plane == nullptr) {
        report_("Plane has not been assigned");
        return;
    }
    // Passing true includes hidden children, because on_start silences the engine before level 5
    // shows the plane.
    if (auto* sound = plane->get_component_in_children<te::AudioSource>(true)) {
        sound->set_enabled(on);
    } else {
        report_("AudioSource on Plane has not been assigned");
    }
}

// May return null after reporting it, so callers test the result before using it.
Levels_Script* PlayMode::People() {
    Levels_Script* people = scene_.first_component<Levels_Script>();
    if (people == nullptr) report_("No Levels_Script has been assigned");
    return people;
}
