#pragma once
// The windowed 3D renderer (OpenGL 3.3 core). An engine system: engine.system<Renderer>()
// once a GL context is current. It draws, in order, for every enabled camera by depth: sun
// shadows, the sky, opaque meshes, see-through meshes, explosions; then the minimap in its
// corner, the overlay passes (UI), and the screen fader over everything.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace te {

class Camera;

// Draws the screen fader's cover after every other drawing system.
class ScreenCoverPass : public EngineSystem {
  public:
    explicit ScreenCoverPass(Engine& engine) : engine_(engine) {}
    int order() const override { return 1000; }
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

    // Drawn right after the 3D view and the minimap, inside this system's render(). The UI can
    // use this or be a drawing system of its own between orders 100 and 1000; either way the
    // fader's cover (order 1000) comes after it. The default framebuffer is bound, viewport
    // the whole window, depth test off.
    using OverlayPass = std::function<void(int width, int height)>;
    int add_overlay_pass(OverlayPass pass);
    void remove_overlay_pass(int id);

    // Opacity of the full-screen cover in [0, 1] and its colour, read once per frame. Unset,
    // the renderer asks the scene's fader (see renderer.cpp).
    using CoverSource = std::function<float(Color& colour)>;
    void set_cover_source(CoverSource source);

    // Milliseconds the last render() took to submit its passes (CPU side).
    double last_render_ms() const;
    struct Stats {
        int cameras = 0;
        int meshes = 0;  // mesh renderers drawn in the main pass, all cameras
        int shadow_casters = 0;
        int draw_calls = 0;
    };
    const Stats& stats() const;

    // Where a world point lands for this camera: pixels from the top left of the viewport;
    // nullopt behind the camera.
    std::optional<Vec2> project(const Camera& camera, const Vec3& world) const;

    // The 3D view's place among the drawing systems (docs/frame-order.md).
    int order() const override { return 100; }
    // The placement an object is drawn with this frame (moving bodies between their last two
    // physics states).
    Mat4 drawn_matrix(const SceneObject& object);

    // Every model and texture the new scene names, loaded before it replaces the running one:
    // a missing or unreadable file is a SceneError naming the file and the object.
    void scene_staged(const std::vector<std::shared_ptr<SceneObject>>& objects) override;
    void scene_unloading() override;
    void physics_step(float dt) override;
    void render() override;
    // The fader's cover, over the UI too (ScreenCoverPass calls it last).
    void draw_cover();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace te
