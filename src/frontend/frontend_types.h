#pragma once

namespace te {
class Registry;
}

// Registers the boot, menu, selection and leaderboard components so scene files can use
// them. Needs the game-state records registered first.
void register_frontend_types(te::Registry& registry);
