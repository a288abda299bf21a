#pragma once

namespace te {
class Registry;
}

// Registers the host bridge's components so scenes can carry them, buttons can call their
// operations, and the host's calls reach GetAndroidMsg and CustomReward by name.
void register_host_types(te::Registry& registry);
