#pragma once
// Names of the virtual axes the packages publish and read, and the one way they publish
// them. Every axis set through publish_axis reads 0 again after each scene load, so a value
// an on-screen control left behind never keeps turning a plane or a car in the next scene.
#include <string>

namespace te {

class Engine;

namespace axes {
// Walking stick.
inline constexpr const char* kHorizontal = "Horizontal";
inline constexpr const char* kVertical = "Vertical";
// Flying stick.
inline constexpr const char* kMouseX = "Mouse X";
inline constexpr const char* kMouseY = "Mouse Y";
// Driving controls: steer -1 (left) .. 1 (right), throttle -1 (reverse) .. 1, brake 0 .. 1.
inline constexpr const char* kSteer = "Steer";
inline constexpr const char* kThrottle = "Throttle";
inline constexpr const char* kBrake = "Brake";
// Raw gamepad state, fed by the window's input layer; sticks -1..1 (up and right
// positive), triggers 0..1.
inline constexpr const char* kGamepadLeftX = "Gamepad Left X";
inline constexpr const char* kGamepadLeftY = "Gamepad Left Y";
inline constexpr const char* kGamepadRightX = "Gamepad Right X";
inline constexpr const char* kGamepadRightY = "Gamepad Right Y";
inline constexpr const char* kGamepadLeftTrigger = "Gamepad Left Trigger";
inline constexpr const char* kGamepadRightTrigger = "Gamepad Right Trigger";
}  // namespace axes

// Sets the virtual axis `name` (clamped to [-1, 1]) and remembers it for the reset above.
void publish_axis(Engine& engine, const std::string& name, float value);

}  // namespace te
