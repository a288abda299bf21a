/*
 * Hands a Registry the names and member pointers of the two lighting components. Each chain starts
 * with the component's own name and adds one field per call, so a new member is registered only
 * once it gets a call here.
 */
#include "platform/core/lighting.h"

#include "platform/core/registry.h"

namespace te {

// The strings are independent of the member names: renaming a member leaves its registered name as
// it was.
void Light::register_type(Registry& r) {
    r.component<Light>("Light")
        .field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("shadows", &Light::shadows);
}

void Environment::register_type(Registry& r) {
    r.component<Environment>("Environment")
        .field("sky_top", &Environment::sky_top)
        .field("sky_horizon", &Environment::sky_horizon)
        .field("ambient_sky", &Environment::ambient_sky)
        .field("ambient_ground", &Environment::ambient_ground)
        .field("fog", &Environment::fog)
        .field("fog_color", &Environment::fog_color)
        .field("fog_start", &Environment::fog_start)
        .field("fog_end", &Environment::fog_end)
        .field("shadow_distance", &Environment::shadow_distance);
}

}  // namespace te
