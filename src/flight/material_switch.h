#pragma once
// Swaps the model's material through a list on key 9.
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/component.h"

class materialsw : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    std::vector<te::Material> myMaterials;
    int NextMaterial = 0;  // index applied at the next press

    void on_frame() override;
    void NextMaterialUsed();
};
