#pragma once
// The missions fixture: the gameplay fixture made physical (ground, cars on raycast vehicles,
// walkers with movers, a flying plane) with parking zones, a collector and a stopping zone
// for levels 2, 3 and 8, on the level-flow test harness.
#include <cmath>
#include <string>

#include "level/level_test.h"
#include "missions/hand_over.h"
#include "missions/hazards.h"
#include "missions/parking_script.h"
#include "platform/packages/fader.h"
#include "platform/packages/joystick.h"
#include "platform/packages/vehicle.h"

namespace mission_test {

using level_test::Json;

class MissionTest : public level_test::LevelTest {
  public:
    static constexpr float kStep = 0.02f;

    MissionTest() {
        Doc() = Json::parse(
            level_test::ReadText(std::string(TE_MISSION_TEST_DATA) + "/missions_fixture.json"));
    }

    // Frames of one physics step each, for `seconds` of game time (or frames' worth of it
    // while the game is frozen).
    void Steps(double seconds) {
        const int n = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < n; ++i)
            engine().step(kStep);
    }
    te::ScreenFader& Fader() { return te::screen_fader(engine()); }
    ParkingScript& Zone(const std::string& name) { return On<ParkingScript>(name); }
    // What a physics event of `object`'s collider entering or touching would carry.
    te::ContactEvent Contact(const std::string& object, const std::string& self) {
        te::SceneObject& o = Find(object);
        te::ContactEvent e;
        e.other = o.get_component<te::Collider>();
        e.other_object = &o;
        e.self = Find(self).get_component<te::Collider>();
        return e;
    }
    void Enter(const std::string& zone, const std::string& object) {
        Zone(zone).on_trigger_enter(Contact(object, zone));
    }
    // The player watches the video and the host answers: the revival runs.
    void Revive() {
        Gc().Resuiiection();
        engine().post_call("AndroidMsgReceiver", "GetAndroidMsg", "RewardResurrectionCharacter");
        engine().step(kStep);
    }
    std::string Controlled() {
        te::SceneObject* o = Gc().Players.empty() ? nullptr : Gc().Players[0].get();
        return o ? o->name() : "";
    }

    // --- scripted play through the on-screen controls

    // Signed heading from `forward` to `to`, degrees, positive to the right.
    static float Bearing(te::Vec3 forward, te::Vec3 to) {
        forward.y = 0;
        to.y = 0;
        const te::Vec3 right(forward.z, 0, -forward.x);
        return glm::degrees(std::atan2(glm::dot(to, right), glm::dot(to, forward)));
    }
    // Drives `car` with the wheel and pedals towards `target` until `zone` fires.
    bool DriveInto(const std::string& car, const te::Vec3& target, const std::string& zone,
                   double timeout = 30) {
        auto& controls = On<te::DrivingControls>("DriveRig");
        auto* vehicle = Find(car).get_component<te::VehicleController>();
        for (double t = 0; t < timeout && !Zone(zone).IsParked; t += kStep) {
            const te::Transform& tr = Find(car).transform();
            const float bearing = Bearing(tr.forward(), target - tr.position());
            controls.set_steering(std::clamp(bearing / 25.0f, -1.0f, 1.0f));
            controls.set_throttle(vehicle->speed() < 8 ? 0.6f : 0.0f);
            engine().step(kStep);
        }
        controls.set_steering(0);
        controls.set_throttle(0);
        return Zone(zone).IsParked;
    }
    // Walks the followed character with the on-screen stick towards `target` until `done`.
    template <class Done>
    bool WalkTo(const std::string& walker, const te::Vec3& target, Done done, double timeout = 20) {
        auto& stick = On<te::VirtualJoystick>("WalkStick");
        bool reached = false;
        for (double t = 0; t < timeout && !(reached = done()); t += kStep) {
            const te::Camera* cam = te::Camera::main(scene());
            te::Vec3 forward = cam ? cam->transform().forward() : te::kForward;
            const float bearing =
                glm::radians(Bearing(forward, target - Find(walker).transform().position()));
            stick.drag(te::Vec2(std::sin(bearing), std::cos(bearing)) * stick.radius);
            engine().step(kStep);
        }
        stick.release();
        engine().step(kStep);
        return reached;
    }
};

}  // namespace mission_test
