#pragma once
// The sun's shadows for each camera view: a shadow map (one cascade fitted around the part of
// the view that gets shadows, sized by the graphics preset, drawn from the casters inside it
// only), or, on presets that ask for them, shadows flattened onto the ground in the view.
#include <unordered_map>
#include <vector>

#include "platform/render/render_pass.h"

namespace te {

class ShadowPass : public RenderPass {
  public:
    ~ShadowPass() override;
    const char* name() const override { return "shadows"; }
    int order() const override { return -10; }  // before particles
    void scene_changed(RenderContext& context) override;
    void before_view(RenderContext& context, ViewFrame& frame) override;
    void in_view(RenderContext& context, ViewFrame& frame) override;

  private:
    void make_map(int size);
    GLuint fbo_ = 0, map_ = 0;
    int size_ = 0;
    std::vector<std::uint32_t> chosen_;
    std::vector<Mat4> models_;
    std::unordered_map<const SceneObject*, float> ground_;  // under still casters
};

}  // namespace te
