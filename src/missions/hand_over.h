#pragma once
// The walking half of the missions: the luggage collector, the second walker's take-over,
// and a character getting into (or, in level 6, handing over at) a car.
#include "missions/mission_steps.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

// The collector: the "Person" walking in picks up the luggage and becomes the "Tycoon".
class StandingBoy : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> bCase;     // luggage of levels 1 and 7
    te::Ref<te::SceneObject> golf_Kit;  // luggage of level 3

    void on_trigger_enter(const te::ContactEvent& e) override;
    te::Routine CollectorDelay(Fades fades);

  private:
    MissionSteps steps_{*this};
};

// While the last objective of level 4 or 6 is open, the active walker with the wanted tag
// becomes the controlled one and is retagged "Car1", so parking zones take it.
class SecondManOn : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> Mobile_Component;

    void on_frame() override;

  private:
    MissionSteps steps_{*this};
};

// On a car: the "Tycoon" (or, in level 6, the "Person") bumping into it hands control over.
class CarControlsActivation : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> Drive_Component;
    te::Ref<te::SceneObject> Mobile_Component;
    te::Ref<te::SceneObject> Drive_Cam;
    bool isObjective = false;

    void on_collision_begin(const te::ContactEvent& e) override;
    te::Routine Control_Activation(Fades fades);
    te::Routine Control_Activation_2(Fades fades);
    te::Routine Control_Activation_1(Fades fades);

  private:
    te::Routine IntoCar(Fades fades, bool second_driver);
    void ShowDriver(bool second);
    MissionSteps steps_{*this};
};
