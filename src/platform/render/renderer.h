#pragma once
// The windowed 3D renderer (OpenGL 3.3 core, kept to what OpenGL ES 3.0 also has). An engine
// system: engine.system<Renderer>() once a GL context is current. It draws every enabled
// camera's view by depth into its own target (sky, opaque meshes, see-through meshes), with
// passes around each view (the sun's shadows before, particles after), copies the views into
// the window, runs the passes that draw over the views (a minimap, when one is handed in); the
// UI draws next, and last the passes over the UI (a screen cover, when one is handed in). The
// pass API is in render_pass.h.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/graphics.h"

namespace te {

class Camera;
class RenderPass;

// Runs the renderer's passes that go over the UI (the screen cover), after the UI's system.
class RenderOverUi : public EngineSystem {
  public:
    explicit RenderOverUi(Engine& engine) : engine_(engine) {}
    int order() const override { return system_order("RenderOverUi"); }
    void render() override;

  private:
    Engine& engine_;
};

class Renderer : public EngineSystem {
  public:
    explicit Renderer(Engine& engine);
    ~Renderer() override;

    // Size of the target in pixels; the game loop sets it before every frame.
    void set_viewport(int width, int height);
    int width() const;
    int height() const;

    void set_graphics(const GraphicsSettings& settings);
    const GraphicsSettings& graphics() const;
    // Milliseconds the GL takes to shade one window-sized layer of sky, waited for: a short
    // measure of this machine's fill rate (a few frames' worth of work).
    double measure_fill_ms();

    // Adds a pass (render_pass.h); the renderer keeps it until it goes.
    RenderPass& add_pass(std::unique_ptr<RenderPass> pass);
    RenderPass* find_pass(std::string_view name) const;

    // Milliseconds the last render() took to submit its passes (CPU side).
    double last_render_ms() const;

    // Draw calls and triangles of the last frame, all passes.
    struct Stats {
        int cameras = 0;
        int meshes = 0;  // mesh renderers drawn in the camera views
        std::int64_t draw_calls = 0;
        std::int64_t triangles = 0;
    };
    const Stats& stats() const;

    // Totals since the renderer was made, per pass ("views" is the cameras' own drawing,
    // "copy" putting them into the window),
    // for --stats. With pass timing on, the GL work is waited for at each pass's end, so
    // each pass's time includes the drawing itself (software GL draws on other threads).
    struct PassTotals {
        std::string name;
        std::int64_t draw_calls = 0;
        std::int64_t triangles = 0;
        double ms = 0;
    };
    struct Totals {
        std::int64_t frames = 0;
        std::vector<PassTotals> passes;
    };
    const Totals& totals() const;
    void set_pass_timing(bool on);
    bool pass_timing() const;

    // Where a world point lands for this camera: pixels from the top left of the viewport;
    // nullopt behind the camera.
    std::optional<Vec2> project(const Camera& camera, const Vec3& world) const;

    // The 3D view's place among the drawing systems (docs/frame-order.md).
    int order() const override { return system_order("Renderer"); }
    // The placement an object is drawn with this frame (moving bodies between their last two
    // physics states).
    Mat4 drawn_matrix(const SceneObject& object);

    // Every model and texture the new scene names, loaded before it replaces the running one:
    // a missing or unreadable file is a SceneError naming the file and the object.
    void scene_staged(const std::vector<std::shared_ptr<SceneObject>>& objects) override;
    void scene_unloading() override;
    void physics_step(float dt) override;
    void render() override;
    // The passes over the UI (RenderOverUi calls it last).
    void render_over_ui();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace te
