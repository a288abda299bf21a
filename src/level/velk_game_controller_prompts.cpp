/*
 * Shows the player what to do, first as a story typed out piece by piece and later as a short box
 * for each objective. The story holds the level back: StoryOkBtn closes it, activates the level
 * and gives the controls back. Each objective box moves FinishCount on by one, which the revival
 * code relies on.
 */
#include "level/velk_game_controller.h"

#include <string>

#include "level/level_stats.h"
#include "level/text_util.h"
#include "level/velk_game_controller_internal.h"
#include "platform/core/audio.h"
#include "platform/core/scene.h"
#include "platform/core/translations.h"
#include "platform/core/ui.h"

// The story typed at level 1 and the instruction box at each objective.

using velk_detail::ToHost;

void Velk_GameController::ShowInstruction1() {
    storyOpen_ = true;
    if (LevelStats* stats = scene().first_component<LevelStats>()) {
        // Typed out in the player's language, piece by piece.
        mInstruction = te::Translations::of(engine()).tr(stats->levelInstructions);
    } else {
        report_("No LevelStats has been assigned");
    }
    // The id is kept so that StoryOkBtn can stop the typing halfway.
    typer_ = start_routine(Typer());
}

// Forty pieces take about 2 seconds to type, and the OK button follows 3 seconds later. Pieces are
// added to whatever text the box already holds.
te::Routine Velk_GameController::Typer() {
    co_await te::wait(0.05);
    for (const std::string& piece : TypingSteps(mInstruction)) {
        // Looked up again for every piece, since the box may go away during a wait.
        te::SceneObject* box = instructionBox1.get();
        if (te::Text* display = box ? box->get_component<te::Text>() : nullptr) {
            display->text += piece;
        } else {
            report_("instructionBox1 with a Text has not been assigned");
        }
        if (te::AudioSource* sound = instructionSound.get()) {
            sound->stop();
            sound->play();
        }
        co_await te::wait(0.05);
    }
    if (te::AudioSource* sound = instructionSound.get()) sound->stop();
    co_await te::wait(3.0);
    SetActive(okBtn, true, "okBtn");
}

void Velk_GameController::StoryOkBtn() {
    // Only the open story starts the level: a second press would reset the objectives.
    if (!storyOpen_) return;
    storyOpen_ = false;
    // Without this the routine would go on typing and turn okBtn on after the story has closed.
    stop_routine(typer_);
    if (te::AudioSource* sound = instructionSound.get()) sound->stop();
    SetActive(storyImage, false, "storyImage");
    ActivateLevel();
    HoldControls(false);
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("StoryPanel", false); });
}

// FinishCount is the index of the objective to show: at 0 it shows entry 0 and becomes 1, so the
// live objective is FinishCount - 1. Past the last entry nothing opens and the count stays.
void Velk_GameController::ShowInstruction() {
    const Level_Data* level = LevelRecord();
    const int k = FinishCount;
    if (level == nullptr || k < 0 || static_cast<size_t>(k) >= level->Objectives.size()) return;
    SetActive(instructionBox, true, "instructionBox");
    if (te::Text* text = Game_Elements.InstructionText.get()) {
        text->text = level->Objectives[static_cast<size_t>(k)].Instruction;
    } else {
        report_("Game_Elements.InstructionText has not been assigned");
    }
    FinishCount = k + 1;
    start_routine(InstructionDelay());
}

// The button appears 2.5 seconds after the box, which leaves time to read.
te::Routine Velk_GameController::InstructionDelay() {
    co_await te::wait(2.5);
    SetActive(instructionBtn, true, "instructionBtn");
}

void Velk_GameController::HideInstructionBox() {
    SetActive(instructionBox, false, "instructionBox");
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("InstructionBoxPanel", false); });
}
