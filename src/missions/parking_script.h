#pragma once
// A parking zone: a car (or a walker retagged "Car1") stopping in it is frozen, a progress
// image fills for 4 s, and Parking_Pos then changes play mode for the level and the
// objectives left, and mostly completes the objective.
#include "missions/mission_steps.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"

class ParkingScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::Image> parkingImg;  // optional
    bool once = true;
    te::Ref<te::SceneObject> Drive_Component;
    te::Ref<te::SceneObject> Mobile_Component;
    te::Ref<te::SceneObject> Drive_Cam;
    te::Ref<te::SceneObject> Car2;
    te::Ref<te::SceneObject> Car1;
    te::Ref<te::SceneObject> Plane;
    bool IsParked = false;
    bool pImg = false;

    void on_start() override;
    void on_frame() override;
    void on_trigger_enter(const te::ContactEvent& e) override;
    te::Routine Parking_Pos(te::Ref<te::Collider> other1);
    // The running Parking_Pos (ended, or none, reads as not running).
    te::RoutineId parking_routine() const { return parking_; }

  private:
    void SetDriving(bool on);  // Drive_Component and Drive_Cam
    void ToWalking();          // driving rig off, walking rig on
    void SetRotation(te::SceneObject* o, const te::Vec3& euler);
    void SetDrag(te::SceneObject* o, float drag);
    void SetKinematic(te::SceneObject* o, bool on);
    MissionSteps steps_{*this};
    te::RoutineId parking_;
};
