#pragma once
// A full-screen cover over everything, the UI too: the screen fader's. Its opacity and
// colour come from a source handed in (the fader package's), read once per frame.
#include <functional>
#include <utility>
#include <vector>

#include "platform/render/render_pass.h"

namespace te {

class CoverPass : public RenderPass {
  public:
    // Opacity in [0, 1]; writes the colour.
    using Source = std::function<float(Color& colour)>;
    explicit CoverPass(Source source) : source_(std::move(source)) {}
    const char* name() const override { return "cover"; }
    int order() const override { return 1000; }
    void over_ui(RenderContext& context) override;

  private:
    Source source_;
    std::vector<QuadVertex> quad_;
};

}  // namespace te
