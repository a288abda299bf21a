/*
 * Steps through the tutorial by alternating a button press with a timed routine. on_start shows
 * the first message; ShowInstruction hides it and starts ShowNextMsg, which waits, then shows the
 * next one or completes the task. nextMsg is false during the wait, so presses are ignored until a
 * message is up again.
 */
#include "level/game_tutorial.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "state/game_manager.h"

void GameTutorial::on_start() {
    if (Instruction.empty()) {
        te::log_warning("No tutorial Instruction messages have been assigned in the inspector !");
    }
    if (te::SceneObject* panel = MsgPanel.get()) panel->set_active(true);
    SetShown(0, true);
    nextMsg = true;
    x = x + 1;
}

void GameTutorial::ShowInstruction(int count) {
    // Each message is dismissed once and only in its turn.
    if (!nextMsg || x != count) return;
    x = count + 1;
    engine().time().set_scale(1);
    if (te::SceneObject* panel = MsgPanel.get()) panel->set_active(false);
    // Messages count from 1 but the list from 0, so message 1 is Instruction[0].
    if (count >= 1) SetShown(static_cast<size_t>(count - 1), false);
    nextMsg = false;
    start_routine(ShowNextMsg(count));
}

te::Routine GameTutorial::ShowNextMsg(int x) {
    co_await te::wait(3.0);
    // The parameter hides the member x and holds the number just dismissed. With three messages, 3
    // ends the series, while 1 goes on to show Instruction[1], the second message.
    if (x == static_cast<int>(Instruction.size())) {
        GameManager::Instance(engine()).TaskComplete();
        co_return;
    }
    if (te::SceneObject* panel = MsgPanel.get()) panel->set_active(true);
    if (x >= 0) SetShown(static_cast<size_t>(x), true);
    nextMsg = true;
}

void GameTutorial::SetShown(size_t index, bool on) {
    if (index >= Instruction.size()) return;
    if (te::SceneObject* message = Instruction[index].get()) message->set_active(on);
}

void GameTutorial::register_type(te::Registry& registry) {
    registry.component<GameTutorial>("GameTutorial")
        .field("Instruction", &GameTutorial::Instruction)
        .field("MsgPanel", &GameTutorial::MsgPanel)
        .field("nextMsg", &GameTutorial::nextMsg)
        .field("x", &GameTutorial::x)
        .op("ShowInstruction", &GameTutorial::ShowInstruction)
        .op("ShowNextMsg", &GameTutorial::ShowNextMsg);
}
