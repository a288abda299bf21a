#include "platform/window/graphics_choice.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/services/settings.h"

namespace te {

// A medium frame of the busiest level shades about as much as kMediumLayers sky layers, a
// high one kHighLayers (measured on software GL); the preset is the richest that keeps 30
// frames a second (high: 60).
GraphicsPreset preset_for_fill(double layer_ms) {
    constexpr double kMediumLayers = 14, kHighLayers = 24;
    if (layer_ms * kHighLayers <= 1000.0 / 60) return GraphicsPreset::high;
    if (layer_ms * kMediumLayers <= 1000.0 / 30) return GraphicsPreset::medium;
    return GraphicsPreset::low;
}

void apply_graphics_choice(Engine& engine, Renderer& renderer,
                           std::optional<GraphicsPreset> from_command_line) {
    if (from_command_line) {
        renderer.set_graphics(GraphicsSettings::of(*from_command_line));
        return;
    }
    SettingsStore& store = SettingsStore::of(engine);
    if (!store.get().graphics) {
        const double ms = renderer.measure_fill_ms();
        Settings s = store.get();
        s.graphics = preset_for_fill(ms);
        log_info(
            fmt::format("Graphics: {} chosen for this machine ({:.2f} ms to fill the window once)",
                        graphics_preset_name(*s.graphics), ms));
        store.set(s);
    }
    // Told at once and after every change of the setting.
    store.listen([&renderer](const Settings& s) {
        renderer.set_graphics(GraphicsSettings::of(s.graphics.value_or(GraphicsPreset::medium)));
    });
}

}  // namespace te
