#pragma once
namespace te {
class Registry;
// Registers the engine's own component and record types (UI, audio, cameras, renderers).
void register_core_types(Registry& registry);
}  // namespace te
