/*
 * Receives the host's answers and runs the callbacks the game left for them. GetAndroidMsg looks
 * its key up in the actDict of the SendMsgAndroidUtil instance, while CustomReward reads a number
 * from its text and hands it to rewardAct. on_create decides whether a new receiver lives on
 * across scenes or goes, and Instance finds one through state kept per engine.
 */
#include "host/recive_android_msg_util.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class Amount { ok, not_a_number, out_of_range };

// A signed decimal 32-bit integer with optional blanks around it and an optional sign.
Amount parse_amount(std::string_view text, int& out) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    // One sign at most is taken, so "+-5" and "- 5" both fail at the digit test below.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return Amount::not_a_number;
    // This is 2147483648, one more than the largest int: allowed after a minus sign, out of range
    // without one.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    bool too_big = false;
    for (char c : text) {
        if (c < '0' || c > '9') return Amount::not_a_number;
        // Keeps reading so "m99999999999x" is reported as not a number, like "m12x".
        if (!too_big) {
            value = value * 10 + (c - '0');
            // Adding stops once the limit is passed, so value cannot overflow its 64 bits however
            // long the text is.
            too_big = value > limit;
        }
    }
    if (too_big || (!negative && value == limit)) return Amount::out_of_range;
    // out is written only on success; the other results leave it as it was.
    out = static_cast<int>(negative ? -value : value);
    return Amount::ok;
}

}  // namespace

ReciveAndroidMsgUtil::Shared& ReciveAndroidMsgUtil::shared(te::Engine& engine) {
    return engine.state<Shared>();
}

ReciveAndroidMsgUtil* ReciveAndroidMsgUtil::Instance(te::Engine& engine) {
    te::Ref<ReciveAndroidMsgUtil>& instance = shared(engine).instance;
    // The scene is searched only when the remembered receiver is gone. If the search finds none,
    // the result is null and the next call searches again.
    if (ReciveAndroidMsgUtil* found = instance.get()) return found;
    instance = engine.scene().first_component<ReciveAndroidMsgUtil>();
    return instance.get();
}

void ReciveAndroidMsgUtil::on_create() {
    const std::string active = scene().name();
    std::string& mark = shared(engine()).mark;
    // mark holds the scene name under which a receiver was last created. A copy made under another
    // name is kept and sets mark; the next one made under that same name is destroyed.
    if (active == mark) {
        // The copy a reloaded scene brings along; the receiver kept from before goes on serving.
        scene().destroy(object());
    } else {
        scene().keep_alive(object());
    }
    mark = active;
}

void ReciveAndroidMsgUtil::GetAndroidMsg(const std::string& rewardType) {
    SendMsgAndroidUtil* bridge = SendMsgAndroidUtil::Instance(engine());
    if (!bridge || !bridge->actDict) {
        te::log_error("参数异常或未注册Action:" + rewardType);
        return;
    }
    // find adds nothing for an unknown key, so a stray message leaves the table unchanged.
    auto entry = bridge->actDict->find(rewardType);
    if (entry == bridge->actDict->end()) {
        te::log_error("参数异常或未注册Action:" + rewardType);
        return;
    }
    if (!entry->second.live()) {
        // Its owner went with an earlier scene: drop it rather than run into a dead object.
        bridge->actDict->erase(entry);
        te::log_warning("奖励回调已失效,已丢弃:" + rewardType);
        return;
    }
    // The entry stays: the same answer again runs it again.
    entry->second();
    // entry is not touched after the call, since the callback may have changed the table.
    te::log_info("有参奖励发放!");
}

void ReciveAndroidMsgUtil::CustomReward(const std::string& rewardType) {
    // The number starts after the last 'm': "gem50" gives "50". A text without an 'm' is read
    // whole, and one that ends in 'm' leaves nothing to read.
    const std::size_t m = rewardType.rfind('m');
    const std::string part = m == std::string::npos ? rewardType : rewardType.substr(m + 1);
    if (part.empty()) {
        te::log_error("未添加数量");
        return;
    }
    int amount = 0;
    switch (parse_amount(part, amount)) {
        case Amount::not_a_number:
            te::log_error("自定义数量不是整数:" + part);
            return;
        case Amount::out_of_range:
            te::log_error("自定义数量超出32位整数范围:" + part);
            return;
        case Amount::ok:
            break;
    }
    // Zero ends here without a callback or a log line; negative amounts go on to the callback.
    if (amount == 0) return;
    // True only while the callback's owner lives. One that was set but lost its owner is cleared
    // below, so its warning comes once; one never set is passed over quietly.
    if (rewardAct) {
        rewardAct(amount);
    } else if (!rewardAct.empty()) {
        rewardAct.reset();
        te::log_warning("自定义奖励回调已失效,已丢弃");
    }
    te::log_info("自定义:" + std::to_string(amount));
}

void ReciveAndroidMsgUtil::register_type(te::Registry& registry) {
    registry.component<ReciveAndroidMsgUtil>("ReciveAndroidMsgUtil")
        .op("GetAndroidMsg", &ReciveAndroidMsgUtil::GetAndroidMsg)
        .op("CustomReward", &ReciveAndroidMsgUtil::CustomReward);
}
