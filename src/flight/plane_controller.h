#pragma once
// The passenger plane's arcade control model: the stick turns and pitches the plane by fixed
// degrees per physics step, the visible body banks into turns for show, thrust pushes along
// the nose, and an idle throttle in the air lets the plane drop nose first.
#include <cstdint>

#include "flight/throttle_source.h"
#include "platform/core/audio.h"
#include "platform/core/component.h"
#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"

class PlaneController : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    // Tuning values; the scene may override them.
    te::Ref<te::SceneObject> planeBody;  // visible body (child); only its local bank is driven
    float rotationSpeedH = 1;            // heading change per physics step, degrees
    float rotationSpeedV = 1;            // pitch change per physics step (and per falling frame)
    float moveSpeed = 500;               // thrust factor
    float tiltBackSpeed = 5;             // easing rate of the plane's own pitch and roll
    float tiltSpeedMesh = 5;             // bank change of the body per physics step, degrees
    float tiltBackSpeedMesh = 5;         // easing rate of the body's bank
    float takeOffSpeed = 10;             // speed above which pitch input counts
    float steerSpeed = 0.3f;             // speed above which turn input counts
    float maxMeshTilt = 30;              // bank limit of the body, degrees
    float maxVerticalAngle = 50;         // pitch limit, degrees, both ways
    // The engine sound follows the throttle: pitch and volume at idle and at full throttle.
    float enginePitchIdle = 0.7f;
    float enginePitchMax = 1.5f;
    float engineVolumeIdle = 0.25f;
    float engineVolumeMax = 0.55f;

    // Working state.
    te::Ref<te::RigidBody> rb;
    te::RaycastHit hit;  // last ground probe
    int layerMask = 1;   // layers the ground probe tests
    float h = 0;         // last "Mouse X"
    float v = 0;         // last "Mouse Y"
    float forwardInput = 0;
    // Engine sound; switched on and off by the play modes and the crash logic, tuned here.
    te::Ref<te::AudioSource> myAudio;
    bool takeVerticalInput = false;
    bool takeHorizontalInput = false;
    bool isGrounded = true;  // true until the first probe, so nothing falls before it

    void on_start() override;
    void on_frame() override;
    void on_physics_step() override;

    // Signed view of an angle: |angle| above 270 maps to |angle| - 360. A pure helper, kept
    // visible for tests; it is not a bound operation.
    static float ClampAngle(float angle);

    // Length of the ground probe, units.
    static constexpr float kGroundProbeLength = 20.0f;
    // Throttle below which an airborne plane falls.
    static constexpr float kIdleThrottle = 0.05f;
    // Stick travel beyond which an axis counts as pushed.
    static constexpr float kStickThreshold = 0.8f;

  private:
    void FallingDown();
    void TakeInputs();
    void take_turn_input(float dt);
    void take_pitch_input(float dt);
    void take_thrust_input(float dt);
    // The scene's level controller, found once; looked for again only when it is gone or
    // inactive and the scene's structure has changed since the last look.
    const ThrottleSource* LevelController();
    te::Ref<te::Component> levelController_;  // the ThrottleSource found
    std::uint64_t lookedUpAt_ = ~std::uint64_t{0};
    bool warned_no_controller_ = false;
    // A rotation that easing back with one rate left exactly as it was: eased again from it
    // with the same rate, it would be left again, so the angles need not be read and written.
    struct Eased {
        te::Quat rotation{1, 0, 0, 0};
        float rate = 0;
        bool settled = false;
        bool holds(const te::Quat& q, float r) const {
            return settled && te::same_bits(q, rotation) && te::same_bits(r, rate);
        }
        void note(const te::Quat& before, const te::Quat& after, float r) {
            settled = te::same_bits(before, after);
            rotation = before;
            rate = r;
        }
    };
    Eased body_eased_, pitch_eased_;
    te::AxisReader mouse_x_, mouse_y_;
};
