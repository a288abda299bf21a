/*
 * Turns each report of a finished objective or a lost level into the next finish point or an end
 * panel. OnLevelCheck reads the objective count and the status from GameManager, sees to finish
 * points, rewards and sound, then leaves the ending to the OnLevelStatus routine, which stops the
 * countdown, saves progress on a win, waits and shows a panel. Alongside it GameTimer ticks once a
 * second, lowers LevelTime and tells GameManager of the loss at zero. LevelTime links the two: the
 * part of it still left at the end decides the reward amounts.
 */
#include "level/velk_game_controller.h"

#include <string>
#include <vector>

#include "level/text_util.h"
#include "level/velk_game_controller_internal.h"
#include "platform/core/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/ui.h"
#include "state/save_data.h"
#include "state/save_load.h"

// Objectives, countdown, rewards and the outcome panels.

namespace {
constexpr te::Color kTimerYellow{1, 0.9215686f, 0.01568628f, 1};
constexpr te::Color kTimerRed{1, 0, 0, 1};
}  // namespace

using velk_detail::IsLost;
using velk_detail::ToHost;

// The count in GameManager must already be lowered when this runs. With three objectives, reports
// at 2 and 1 move the finish point on and the one at 0 settles the level. A count below zero
// without a loss matches no branch, so it starts no outcome.
void Velk_GameController::OnLevelCheck() {
    if (!activated_) {
        // Level 1 before its story is dismissed: nothing has begun, so nothing can be won
        // or lost, whatever count an earlier level left in GameManager.
        te::log_info("Level->" + std::to_string(Current) +
                     " has not begun yet; the report is ignored");
        return;
    }
    const int c = GameManager::Instance(engine()).Objectives;
    const bool lost = IsLost(engine());
    ObjectivesLeft = c;
    // Revive falls back on this count when FinishCount does not point at a valid objective.
    if (lost) objectivesAtLoss_ = c;
    if (c >= 1 && !lost) {
        AdvanceFinishPoints();
        return;
    }
    if (c == 0) {
        AdvanceFinishPoints();
        const Level_Data* level = LevelRecord();
        if (level != nullptr && level->GiveReward) GiveRewards();
        DisableAudio();
        PlayOnce(SFX_Elements.LevelCompleteSFX, "SFX_Elements.LevelCompleteSFX");
        StartOutcome(lost);
        return;
    }
    if (lost) {
        DisableAudio();
        PlayOnce(SFX_Elements.LevelFailedSFX, "SFX_Elements.LevelFailedSFX");
        StartOutcome(lost);
    }
}

void Velk_GameController::AdvanceFinishPoints() {
    if (ObjectiveCount() >= 1) {
        ActivateFinishPoint();
    } else {
        te::log_warning("No Objectives have been defined in the inspector !");
    }
}

// An id is kept only for a loss whose routine is still running after the start; Revive stops the
// kept ids and clears the list.
void Velk_GameController::StartOutcome(bool lost) {
    const te::RoutineId id = start_routine(OnLevelStatus());
    // A revival must not be overtaken by a failure panel still on its way.
    if (lost && routine_running(id)) failRoutines_.push_back(id);
}

// The status is read once, before the wait, so the choice between failure and completion is fixed
// from then on. Time stops last, after the panel is up, and Revive sets it running again.
te::Routine Velk_GameController::OnLevelStatus() {
    // Stops the countdown first, so no further tick runs during the delay before the panel.
    cancel_invokes();
    SetActive(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
    if (IsLost(engine())) {
        co_await te::wait(GameLooseDelay);
        SetActive(Game_Elements.LevelFailed, true, "Game_Elements.LevelFailed");
        ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("OpenFailPanel", true); });
        engine().time().set_scale(0);
        co_return;
    }
    // Saved before the delay, so leaving the level during GameWinDelay does not lose the unlock.
    UpdateLevel();
    co_await te::wait(GameWinDelay);
    if (Current == PlayableLevels) {
        SetActive(Game_Elements.FinalComplete, true, "Game_Elements.FinalComplete");
        ToHost(engine(),
               [](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("OpenFinalCompletePanel", true); });
    } else {
        SetActive(Game_Elements.LevelComplete, true, "Game_Elements.LevelComplete");
        ToHost(engine(),
               [](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("OpenLevelCompletePanel", true); });
    }
    engine().time().set_scale(0);
}

void Velk_GameController::UpdateLevel() {
    SaveData* progress = SaveData::Instance(engine()).get();
    if (progress == nullptr) {
        report_("No progress record has been loaded", true);
        return;
    }
    // Only the furthest level reached unlocks the next. With progress at 3, finishing level 3
    // stores 4, while replaying level 2 changes nothing. With PlayableLevels at 8, level 8 never
    // raises progress to 9.
    if (Current == progress->Level && Current < PlayableLevels) {
        progress->Level = progress->Level + 1;
        Velk_SaveLoad::SaveProgress(engine());
    }
}

// One tick of the countdown that StartCountdown repeats. While paused it returns before touching
// anything, so the clock and its text stand still although the ticks go on.
void Velk_GameController::GameTimer() {
    if (TimerPaused) return;
    const int left = GameManager::Instance(engine()).Objectives;
    const bool lost = IsLost(engine());
    // The second is taken before the text is written: 90 becomes 89 and shows 89 / 60 = 1 minute
    // and 89 % 60 = 29 seconds. After a loss or the last objective the time stays put, so the
    // rewards see what was really left.
    if (LevelTime >= 0 && !lost && left >= 1) LevelTime = LevelTime - 1;

    const int t = TruncateToInt(LevelTime);
    te::Text* text = Game_Elements.Timer_txt.get();
    if (text != nullptr) {
        text->text = TwoDigits(t / 60) + ":" + TwoDigits(t % 60);
        text->color = kTimerYellow;
    } else {
        report_("Game_Elements.Timer_txt has not been assigned");
    }
    // Seconds 15 down to 1 are red with the countdown sound on. The loss below needs exactly 0, so
    // LevelTime has to be a whole number: 0.5 would step to -0.5 and miss it.
    if (LevelTime > 0 && LevelTime <= 15) {
        if (text != nullptr) text->color = kTimerRed;
        SetActive(SFX_Elements.CountDown, true, "SFX_Elements.CountDown");
        if (left <= 0) SetActive(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
    } else if (LevelTime == 0 && !lost && left >= 1) {
        SetActive(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
        GameManager::Instance(engine()).GameLoose();
    }
}

// The slots and their types come from band Current - 1, so level 3 reads RewardLevels[2], while
// each amount comes from the band that matches the time left. Rewardamount ends up as the amount
// of the last slot handled.
void Velk_GameController::GiveRewards() {
    const Level_Data* level = LevelRecord();
    if (level == nullptr) return;
    const size_t band = static_cast<size_t>(Current - 1);
    if (Current < 1 || band >= level->RewardLevels.size()) {
        te::log_error("No reward band for Level->" + std::to_string(Current) +
                      " has been defined in the inspector !");
        return;
    }
    const std::vector<Reward_Info>& slots = level->RewardLevels[band].RewardInfo;
    if (slots.empty()) {
        te::log_error("No rewards have been defined in the inspector !");
        return;
    }
    // Starts the list afresh, so settling the level again after a revival does not list its
    // rewards twice.
    givenRewards_.clear();
    for (size_t k = 0; k < slots.size(); ++k) {
        const RewardTypes type = slots[k].RewardType;
        if (type != RewardTypes::Coins && type != RewardTypes::Other) continue;
        const int amount = CalculateRewardAmount(static_cast<int>(k));
        Rewardamount = amount;
        givenRewards_.push_back({type, amount});
        te::log_info("Reward # " + std::to_string(k) + "-> " + std::to_string(amount) + " " +
                     reward_type_name(type));
    }
}

// Picks the amount by the percentage of time left. With 2 minutes given and 45 seconds left, 45 /
// 120 * 100 is 37.5, cut to 37, which fits a band from 30 to 60. Both ends of a band count as
// inside.
int Velk_GameController::CalculateRewardAmount(int index) {
    const Level_Data* level = LevelRecord();
    if (level == nullptr) return reward;
    const float total = static_cast<float>(level->Minutes * 60 + level->Seconds);
    // A level without a time has used none of it.
    TimePerct = total > 0 ? LevelTime / total * 100 : 100;
    for (size_t i = 0; i < level->RewardLevels.size(); ++i) {
        const Reward_Data& band = level->RewardLevels[i];
        const int p = TruncateToInt(TimePerct);
        if (band.MinTime <= p && p <= band.MaxTime) {
            if (index < 0 || static_cast<size_t>(index) >= band.RewardInfo.size()) {
                report_("Reward # " + std::to_string(index) + " of reward band->" +
                            std::to_string(i + 1) + " has not been defined",
                        true);
                continue;
            }
            // The loop does not stop here, so where bands overlap the last match wins. With no
            // match, reward keeps the value it had before the call.
            reward = band.RewardInfo[static_cast<size_t>(index)].RewardAmount;
        }
    }
    return reward;
}

void Velk_GameController::DisableAudio() {
    for (const auto& music : SFX_Elements.BGMusicLoops) {
        if (te::SceneObject* loop = music.get()) loop->set_active(false);
    }
}

// A missing clip or source is reported under its field name and the outcome carries on without the
// sound.
void Velk_GameController::PlayOnce(const std::string& clip, const char* field) {
    if (clip.empty()) {
        report_(std::string(field) + " has not been assigned");
        return;
    }
    te::SceneObject* holder = FX_AudioSource.get();
    te::AudioSource* source = holder ? holder->get_component<te::AudioSource>() : nullptr;
    if (source == nullptr) {
        report_("FX_AudioSource has not been assigned");
        return;
    }
    source->play_one_shot(clip);
}

// The first tick has no delay, so a second is taken off at the start rather than one second in.
void Velk_GameController::StartCountdown() {
    cancel_invokes();  // never two countdowns at once
    invoke_repeating([this] { GameTimer(); }, 0, 1);
}
