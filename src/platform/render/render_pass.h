#pragma once
// The renderer's pass API. A frame of the renderer runs, for every enabled camera by depth:
// each pass's before_view (the sun's shadow map), the view itself (sky, opaque meshes,
// see-through meshes), each pass's in_view (particles); then, once the views are in the
// window, each pass's after_views (the minimap); the UI draws next (its own system); last,
// each pass's over_ui (the screen cover). Passes run by order(), lower first, within a stage.
// The renderer counts the draw calls, triangles and time of each pass separately.
#include <vector>

#include "platform/render/render_context.h"

namespace te {

class Camera;

// The camera view being drawn, as passes see it.
struct ViewFrame {
    const Camera& camera;
    View view;
    Look look;
    Lighting lighting;
    bool first = false;  // the first camera of the frame (it drew the sky)
};

class RenderPass {
  public:
    virtual ~RenderPass() = default;
    virtual const char* name() const = 0;
    virtual int order() const { return 0; }
    // The scene is about to change: drop what was made from the old one.
    virtual void scene_changed(RenderContext& /*context*/) {}
    virtual void before_view(RenderContext& /*context*/, ViewFrame& /*frame*/) {}
    virtual void in_view(RenderContext& /*context*/, ViewFrame& /*frame*/) {}
    virtual void after_views(RenderContext& /*context*/) {}
    virtual void over_ui(RenderContext& /*context*/) {}
};

}  // namespace te
