#pragma once
// Explosions' glowing particles, camera-facing and added onto the view after the see-through
// meshes; the graphics preset draws a share of each burst.
#include <vector>

#include "platform/render/render_pass.h"

namespace te {

class ParticlePass : public RenderPass {
  public:
    const char* name() const override { return "particles"; }
    int order() const override { return 0; }
    void in_view(RenderContext& context, ViewFrame& frame) override;

  private:
    std::vector<QuadVertex> quads_;
};

}  // namespace te
