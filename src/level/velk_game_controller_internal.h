#pragma once
// Shared by the files of Velk_GameController only.
#include "host/send_msg_android_util.h"
#include "state/game_manager.h"

namespace velk_detail {

inline bool IsLost(te::Engine& engine) {
    return GameManager::Instance(engine).GameStatus == "Loose";
}

// Sends through the host helper when the game has one.
template <class Fn>
void ToHost(te::Engine& engine, Fn&& send) {
    if (SendMsgAndroidUtil* host = SendMsgAndroidUtil::Instance(engine)) send(*host);
}

}  // namespace velk_detail
