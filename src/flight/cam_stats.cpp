/*
 * Registers the camera numbers of CamStats under their own names, so that scene data can set them.
 */
#include "flight/cam_stats.h"

#include "platform/core/registry.h"

void CamStats::register_type(te::Registry& r) {
    r.component<CamStats>("CamStats")
        .field("distance", &CamStats::distance)
        .field("height", &CamStats::height)
        .field("rotationDamping", &CamStats::rotationDamping)
        .field("heightDamping", &CamStats::heightDamping);
}
