#pragma once

namespace te {
class Registry;

// Registers the engine packages' components (vehicle, minimap) for scene files.
void register_package_types(Registry& registry);
}  // namespace te
