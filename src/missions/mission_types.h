#pragma once

namespace te {
class Registry;
}

// Registers the mission components (hazards, parking, pick-up and hand-over) for scene files.
void register_mission_types(te::Registry& registry);
