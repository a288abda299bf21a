#pragma once
// The play-mode steps of the gameplay scene: which object is controlled, which on-screen
// controls show, what the cameras and the minimap follow, which car drives. The level
// controller, the parking sequence and the hand-over routines all go through these, so the
// three never drift apart. A missing object is reported once, in the level controller's
// words, and the step is skipped.
#include <set>
#include <string>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace te {
class Minimap;
class Scene;
}  // namespace te
class Levels_Script;
class Velk_GameController;

// Logs "<what> in the inspector !" the first time only: per-frame and per-tick steps would
// flood the log. Each component that reports keeps one.
class ReportOnce {
  public:
    void operator()(const std::string& what, bool error = false);

  private:
    std::set<std::string> reported_;
};

// The first active object with `tag`, or null after reporting it missing.
te::SceneObject* FindTagged(te::Scene& scene, ReportOnce& report, const char* tag);
// Sets an assigned object's own active flag; reports the field when it is empty.
void SetActiveField(ReportOnce& report, const te::Ref<te::SceneObject>& object, bool on,
                    const char* field);

// The steps on one scene and its level controller, reporting through `report`.
class PlayMode {
  public:
    PlayMode(te::Scene& scene, Velk_GameController& controller, ReportOnce& report)
        : scene_(scene), controller_(controller), report_(report) {}

    te::SceneObject* Tagged(const char* tag) { return FindTagged(scene_, report_, tag); }
    // The object tagged `tag` becomes the controlled one (the controller's Players[0]).
    void SetControlled(const char* tag);
    // `object` becomes the controlled one.
    void SetControlledObject(te::SceneObject* object);
    // Enables or disables the Canvas of the overlay tagged `tag`.
    void SetOverlay(const char* tag, bool on);
    // The walking camera (FollowCamera under Mobile_Component) follows the tagged object.
    void SetFollowTarget(const char* tag);
    // The same on another rig (mission components carry their own rig fields).
    void SetFollowTarget(const char* tag, te::SceneObject* rig);
    // Switches the rig's walking follow camera and its plane chase camera.
    void SetRigCameras(te::SceneObject* rig, bool follow, bool plane_chase);
    void SetRigClipPlanes(te::SceneObject* rig, float near_clip, float far_clip);
    void SetMinimapTarget(const char* tag);
    void SetVehicleEnabled(const char* tag, bool on, bool in_children);
    void SetKinematic(const char* tag, bool on);
    // The car camera (VehicleCamera under Drive_Component) follows the tagged car.
    void DriveCameraFollows(const char* tag);
    // The car camera on `holder` (or its children) follows `car`.
    void DriveCameraFollows(te::SceneObject* car, te::SceneObject* holder);
    // Object forms; `what` names the object in the report.
    void SetVehicleEnabled(te::SceneObject* car, bool on, bool in_children, const char* what);
    void SetKinematic(te::SceneObject* object, bool on, const char* what);
    void PlaceTagged(const char* tag, const te::Vec3& position, const te::Vec3& euler);
    // The engine sound under the controller's Plane.
    void SetPlaneSound(bool on);
    te::Minimap* Map();
    Levels_Script* People();

  private:
    te::Scene& scene_;
    Velk_GameController& controller_;
    ReportOnce& report_;
};
