#pragma once
// Which graphics preset the windowed game draws with: the command line's for this run, else
// the settings file's; on the first start (no preset in the file yet) a short measurement of
// the machine picks one and the settings keep it. Later changes of the setting apply at once.
#include <optional>

#include "platform/render/graphics.h"

namespace te {

class Engine;
class Renderer;

// The preset a machine gets from its fill measurement: milliseconds to shade one layer of a
// window-sized view.
GraphicsPreset preset_for_fill(double layer_ms);

void apply_graphics_choice(Engine& engine, Renderer& renderer,
                           std::optional<GraphicsPreset> from_command_line);

}  // namespace te
