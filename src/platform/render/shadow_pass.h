#pragma once
// The sun's shadow map for each camera view: one cascade fitted around the part of the view
// that gets shadows, sized by the graphics preset, drawn from the casters inside it only.
#include <vector>

#include "platform/render/render_pass.h"

namespace te {

class ShadowPass : public RenderPass {
  public:
    ~ShadowPass() override;
    const char* name() const override { return "shadows"; }
    int order() const override { return 0; }
    void before_view(RenderContext& context, ViewFrame& frame) override;

  private:
    void make_map(int size);
    GLuint fbo_ = 0, map_ = 0;
    int size_ = 0;
    std::vector<std::uint32_t> chosen_;
};

}  // namespace te
