#include "level/level_types.h"

#include "level/game_tutorial.h"
#include "level/level_stats.h"
#include "level/panel_switch.h"
#include "level/velk_game_controller.h"
#include "platform/core/registry.h"

void register_level_types(te::Registry& registry) {
    using C = Velk_GameController;
    registry.component<C>("Velk_GameController")
        .field("PreviousScene", &C::PreviousScene)
        .field("NextScene", &C::NextScene)
        .field("Players", &C::Players)
        .field("Game_Elements", &C::Game_Elements)
        .field("SFX_Elements", &C::SFX_Elements)
        .field("PlayableLevels", &C::PlayableLevels)
        .field("Levels", &C::Levels)
        .field("GameWinDelay", &C::GameWinDelay)
        .field("GameLooseDelay", &C::GameLooseDelay)
        .field("SequenceID", &C::SequenceID)
        .field("instructionBox", &C::instructionBox)
        .field("instructionBox1", &C::instructionBox1)
        .field("driver1", &C::driver1)
        .field("driver2", &C::driver2)
        .field("forwardInput", &C::forwardInput)
        .field("slider", &C::slider)
        .field("okBtn", &C::okBtn)
        .field("instructionBtn", &C::instructionBtn)
        .field("PlayerMain", &C::PlayerMain)
        .field("AudioSource_Parent", &C::AudioSource_Parent)
        .field("FX_AudioSource", &C::FX_AudioSource)
        .field("Current", &C::Current)
        .field("FinishCount", &C::FinishCount)
        .field("isTimerEnabled", &C::isTimerEnabled)
        .field("Rewardamount", &C::Rewardamount)
        .field("TimerPaused", &C::TimerPaused)
        .field("storyImage", &C::storyImage)
        .field("mInstruction", &C::mInstruction)
        .field("instructionSound", &C::instructionSound)
        .field("Drive_Component", &C::Drive_Component)
        .field("Mobile_Component", &C::Mobile_Component)
        .field("Tycoon", &C::Tycoon)
        .field("Plane", &C::Plane)
        .field("StartLevel", &C::StartLevel)
        .field("ObjectivesLeft", &C::ObjectivesLeft)
        .field("LevelTime", &C::LevelTime)
        .field("reward", &C::reward)
        .field("TimePerct", &C::TimePerct)
        .op("InitializeGame", &C::InitializeGame)
        .op("InitializeLevel", &C::InitializeLevel)
        .op("ActivateLevel", &C::ActivateLevel)
        .op("ActivateFinishPoint", &C::ActivateFinishPoint)
        .op("SpawnPlayer", &C::SpawnPlayer)
        .op("PlaneForward", &C::PlaneForward)
        .op("OnLevelCheck", &C::OnLevelCheck)
        .op("GameTimer", &C::GameTimer)
        .op("GiveRewards", &C::GiveRewards)
        .op("CalculateRewardAmount", &C::CalculateRewardAmount)
        .op("DisableAudio", &C::DisableAudio)
        .op("UpdateLevel", &C::UpdateLevel)
        .op("ShowInstruction1", &C::ShowInstruction1)
        .op("StoryOkBtn", &C::StoryOkBtn)
        .op("ShowInstruction", &C::ShowInstruction)
        .op("HideInstructionBox", &C::HideInstructionBox)
        .op("PauseGame", &C::PauseGame)
        .op("ResumeGame", &C::ResumeGame)
        .op("RetryLevel", &C::RetryLevel)
        .op("NextLevel", &C::NextLevel)
        .op("MainMenu", &C::MainMenu)
        .op("Resuiiection", &C::Resuiiection)
        .op("ShowAds", &C::ShowAds)
        // Routine operations start their routine on the controller.
        .op("OnLevelStatus", &C::OnLevelStatus)
        .op("Typer", &C::Typer)
        .op("InstructionDelay", &C::InstructionDelay);

    registry.component<GameTutorial>("GameTutorial")
        .field("Instruction", &GameTutorial::Instruction)
        .field("MsgPanel", &GameTutorial::MsgPanel)
        .field("nextMsg", &GameTutorial::nextMsg)
        .field("x", &GameTutorial::x)
        .op("ShowInstruction", &GameTutorial::ShowInstruction)
        .op("ShowNextMsg", &GameTutorial::ShowNextMsg);

    registry.component<LevelStats>("LevelStats")
        .field("levelInstructions", &LevelStats::levelInstructions);

    registry.component<PanelSwitch>("PanelSwitch")
        .field("panel", &PanelSwitch::panel)
        .op("Open", &PanelSwitch::Open)
        .op("Close", &PanelSwitch::Close);
}
