#pragma once
// The desktop's stand-in for the social service's own leaderboard screen: each time its panel
// opens, it lists the board the service keeps on this device in a text of the panel.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/ui.h"

class LeaderboardPanel : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    std::string leaderboard;  // the board's id, as the scores are posted to it
    te::Ref<te::Text> list;   // where the lines go

    void on_enable() override;
    // Reads the board again and writes its lines.
    void Refresh();
};
