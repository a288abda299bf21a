/*
 * Replaces the car's mesh once at start, using the player's vehicle choice as an index into looks.
 */
#include "level/vehicle_look.h"

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "state/game_manager.h"

void VehicleLook::on_start() {
    const int choice = GameManager::Instance(engine()).CurrentPlayer;
    // Rejecting negatives first keeps the cast meaningful. With two looks, choices 0 and 1 are
    // used and 2 leaves the mesh alone.
    if (choice < 0 || static_cast<std::size_t>(choice) >= looks.size()) return;
    te::MeshRenderer* renderer = object().get_component<te::MeshRenderer>();
    if (renderer == nullptr) {
        te::log_warning("VehicleLook on '" + object().name() + "' has no MeshRenderer to dress");
        return;
    }
    renderer->mesh = looks[static_cast<std::size_t>(choice)];
}

void VehicleLook::register_type(te::Registry& r) {
    r.component<VehicleLook>("VehicleLook").field("looks", &VehicleLook::looks);
}
