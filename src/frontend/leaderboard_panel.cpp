/*
 * Fills one text with the rows of a leaderboard, replacing what it held. The rows are read from
 * the social service on each Refresh and not kept, so a score posted while the panel is open shows
 * up at the next Refresh.
 */
#include "frontend/leaderboard_panel.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/translations.h"
#include "platform/services/services.h"

void LeaderboardPanel::on_enable() {
    Refresh();
}

void LeaderboardPanel::Refresh() {
    te::Text* text = list.get();
    if (!text) {
        te::log_warning("LeaderboardPanel on '" + object().name() + "' has no list text");
        return;
    }
    const auto entries = te::Services::of(engine()).social().board(leaderboard);
    if (entries.empty()) {
        text->text = "还没有成绩。";
        return;
    }
    std::string lines;
    // The rank is just the position in the order the service returns: two equal best scores still
    // get 1 and 2.
    int rank = 1;
    for (const auto& e : entries) {
        // The break goes before each row but the first, so the text has no empty last line.
        if (!lines.empty()) lines += "\n";
        // The row's words come in the player's language; the numbers go into them.
        lines += fmt::format(fmt::runtime(te::Translations::of(engine()).tr(
                                 "{}. {}    最高分 {}    最近 {}    共 {} 次")),
                             rank++, e.player, e.best, e.last, e.posts);
    }
    text->text = lines;
}

void LeaderboardPanel::register_type(te::Registry& registry) {
    registry.component<LeaderboardPanel>("LeaderboardPanel")
        .field("leaderboard", &LeaderboardPanel::leaderboard)
        .field("list", &LeaderboardPanel::list)
        .op("Refresh", &LeaderboardPanel::Refresh);
}
