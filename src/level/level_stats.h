#pragma once
// Holds the level's story text, typed out on the story panel at the start of level 1.
#include <string>

#include "platform/core/component.h"

class LevelStats : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    std::string levelInstructions;
};
