#include "level/panel_switch.h"

void PanelSwitch::Open() {
    if (te::SceneObject* p = panel.get()) p->set_active(true);
}

void PanelSwitch::Close() {
    if (te::SceneObject* p = panel.get()) p->set_active(false);
}
