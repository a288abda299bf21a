#pragma once
// Explosions' glowing particles and the emitters' streams (smoke, dust, exhaust, spray),
// camera-facing, drawn onto the view after the see-through meshes; the graphics preset draws a
// share of each burst and leaves the emitters out where it has no effects.
#include <vector>

#include "platform/render/render_pass.h"

namespace te {

class ParticlePass : public RenderPass {
  public:
    const char* name() const override { return "particles"; }
    int order() const override { return 0; }
    void in_view(RenderContext& context, ViewFrame& frame) override;

  private:
    // The emitters move on once per rendered frame, in the first view.
    void advance_emitters(RenderContext& context);
    std::vector<QuadVertex> quads_;
    std::vector<QuadVertex> smoke_;
};

}  // namespace te
