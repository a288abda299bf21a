#pragma once
// Hazard and guidance triggers: the plane's stopping zone (with the engine sound that follows
// the throttle), building and water crashes with the revive placement, the two flight prompts,
// and a self-removing effect.
#include <cstdint>
#include <set>

#include "missions/mission_steps.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"

// The stopping zone. A trigger volume that also runs the plane's engine sound from the
// throttle slider.
class CollisionScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> planeControls;
    te::Ref<te::SceneObject> plane;  // its sound source is the engine sound
    te::Ref<te::Slider> throttle;

    void on_start() override;
    void on_frame() override;
    void on_trigger_enter(const te::ContactEvent& e) override;
    te::Routine Plane_Stop(te::Ref<te::Collider> other);

  private:
    te::AudioSource* EngineSound();
    bool once = false;
    // Planes whose stop is under way: one entry completes one objective, however many times
    // the plane's parts touch the zone meanwhile.
    std::set<std::uint64_t> stopping_;  // object ids
    MissionSteps steps_{*this};
};

// On the plane: a building hit loses the level.
class CollisionAirPlaneBuilding : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> Image;
    te::Ref<te::SceneObject> blast;   // explosion template, copied at the crash point
    te::Ref<te::SceneObject> camera;  // carries the plane chase camera

    void on_collision_begin(const te::ContactEvent& e) override;
};

// Water: the plane, a car or a character falling in loses the level and leaves a revive
// placement in GameManager.action.
class WaterScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> blast;
    te::Ref<te::SceneObject> camera;

    void on_trigger_enter(const te::ContactEvent& e) override;
    // What the revival runs: puts the object that fell in back at a fixed point.
    static void RevivePlacement(const te::Ref<te::Collider>& fell_in);
};

// Flight prompts: the plane passing writes a fixed text into the instruction box.
class LiftUp : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void on_trigger_enter(const te::ContactEvent& e) override;

  private:
    MissionSteps steps_{*this};
};

class SpeedDown : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void on_trigger_enter(const te::ContactEvent& e) override;

  private:
    MissionSteps steps_{*this};
};

// Removes its own object one second after it starts.
class Destory : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void on_start() override;
};
