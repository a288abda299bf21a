#pragma once
namespace te {
class Registry;
}
// Registers the flight controller, the chase cameras and the cockpit animators with their
// fields and bound operations. Safe to call again.
void register_flight_types(te::Registry& registry);
