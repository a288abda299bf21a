/*
 * Steps through a list of materials, giving the object's mesh renderer the one at the stored index
 * and then moving the index on with wraparound.
 */
#include "flight/material_switch.h"

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

void materialsw::on_frame() {
    if (engine().input().pressed(te::Key::Alpha9)) NextMaterialUsed();
}

void materialsw::NextMaterialUsed() {
    const int count = static_cast<int>(myMaterials.size());
    if (count == 0) return;  // nothing to cycle through
    // An index the scene set out of range starts the cycle over.
    if (NextMaterial < 0 || NextMaterial >= count) NextMaterial = 0;
    // Without a mesh renderer nothing is shown, yet the index below still advances.
    if (auto* renderer = object().get_component<te::MeshRenderer>()) {
        renderer->set_shared_material(myMaterials[static_cast<size_t>(NextMaterial)]);
    }
    // Three materials give 0, 1, 2, 0; a single one stays at 0.
    NextMaterial = NextMaterial < count - 1 ? NextMaterial + 1 : 0;
}

void materialsw::register_type(te::Registry& r) {
    r.component<materialsw>("materialsw")
        .field("myMaterials", &materialsw::myMaterials)
        .field("NextMaterial", &materialsw::NextMaterial)
        .op("NextMaterialUsed", &materialsw::NextMaterialUsed);
}
