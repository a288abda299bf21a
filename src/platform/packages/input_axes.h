#pragma once
// Names of the virtual axes the packages publish and read, and the one way they publish
// them. Every axis set through publish_axis reads 0 again after each scene load, so a value
// an on-screen control left behind never keeps turning a plane or a car in the next scene.
// The window's input layer writes keys and gamepad into the same axes when they change; the
// on-screen controls write only while they are touched (or keys are held), and 0 once when
// let go or hidden, so both kinds of control share an axis.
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
}  // namespace axes

// Sets the virtual axis `name` (clamped to [-1, 1]) and remembers it for the reset above.
void publish_axis(Engine& engine, const std::string& name, float value);

}  // namespace te
