/*
 * Shows or hides one assigned object through two operations that take no arguments; with no panel
 * assigned, both do nothing.
 */
#include "level/panel_switch.h"

#include "platform/core/registry.h"

void PanelSwitch::Open() {
    if (te::SceneObject* p = panel.get()) p->set_active(true);
}

void PanelSwitch::Close() {
    if (te::SceneObject* p = panel.get()) p->set_active(false);
}

void PanelSwitch::register_type(te::Registry& registry) {
    registry.component<PanelSwitch>("PanelSwitch")
        .field("panel", &PanelSwitch::panel)
        .op("Open", &PanelSwitch::Open)
        .op("Close", &PanelSwitch::Close);
}
