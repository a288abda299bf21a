/*
 * Switches between the first two cameras of a list. The three registered operations all go through
 * show, which enables one camera and disables the other.
 */
#include "flight/camera_switch.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

void cameraswitch::camMainMove() {
    show(true);
}
void cameraswitch::camOneMove() {
    show(false);
}

void cameraswitch::camToggle() {
    // The second camera's state decides: when it is on, show(true) brings back the first; when it
    // is off, show(false) brings up the second.
    show(cams.size() > 1 && cams[1] && cams[1]->enabled());
}

void cameraswitch::show(bool first) {
    // A short or half-empty list still switches what it has.
    if (cams.size() < 2) te::log_warning("cameraswitch: needs two cameras in cams");
    if (!cams.empty() && cams[0]) cams[0]->set_enabled(first);
    if (cams.size() > 1 && cams[1]) cams[1]->set_enabled(!first);
}

void cameraswitch::register_type(te::Registry& r) {
    r.component<cameraswitch>("cameraswitch")
        .field("cams", &cameraswitch::cams)
        .op("camMainMove", &cameraswitch::camMainMove)
        .op("camOneMove", &cameraswitch::camOneMove)
        .op("camToggle", &cameraswitch::camToggle);
}
