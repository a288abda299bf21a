#pragma once
// The packages' share of the windowed drawing: the minimap package's map and icons and the
// screen fader's cover, handed to the renderer as passes. The renderer itself knows neither.
namespace te {

class Engine;
class Renderer;

// The scene renderer with the packages' passes added (once).
Renderer& scene_renderer(Engine& engine);

}  // namespace te
