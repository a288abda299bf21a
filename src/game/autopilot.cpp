#include "game/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "flight/plane_controller.h"
#include "frontend/velk_level_selection.h"
#include "frontend/velk_main_menu.h"
#include "frontend/velk_player_selection.h"
#include "game/autopilot_steering.h"
#include "level/velk_game_controller.h"
#include "missions/hand_over.h"
#include "missions/hazards.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/ui.h"
#include "platform/packages/character.h"
#include "platform/packages/input_axes.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"
#include "state/game_manager.h"
#include "state/save_data.h"

using namespace autopilot;

Autopilot::Autopilot(te::Engine& engine, Config config)
    : engine_(engine), config_(config), lose_pending_(config.lose_first) {}

void Autopilot::release() {
    te::Input& in = engine_.input();
    for (const char* axis :
         {te::axes::kHorizontal, te::axes::kVertical, te::axes::kMouseX, te::axes::kMouseY,
          te::axes::kSteer, te::axes::kThrottle, te::axes::kBrake})
        if (in.axis(axis) != 0) in.set_axis(axis, 0);
}

// The UI refuses a button that is hidden or not interactable, as it does a player's tap.
bool Autopilot::press_if_shown(te::SceneObject* button) {
    return button && engine_.ui().press(*button);
}

// Whether a click on `b` calls `op` (with the whole-number argument `arg`, when it is not -1).
static bool bound_to(const te::Button& b, const char* op, int arg = -1) {
    for (const auto& binding : b.on_click)
        if (binding.op == op &&
            (arg < 0 || (binding.arg.is_number_integer() && binding.arg.get<int>() == arg)))
            return true;
    return false;
}

// Presses the first shown button under `panel` bound to the controller's operation `op`.
bool Autopilot::press_bound(te::SceneObject& panel, const char* op) {
    std::vector<te::SceneObject*> todo{&panel};
    while (!todo.empty()) {
        te::SceneObject* o = todo.back();
        todo.pop_back();
        if (auto* b = o->get_component<te::Button>(); b && bound_to(*b, op))
            return press_if_shown(o);
        for (te::SceneObject* child : o->children())
            todo.push_back(child);
    }
    return false;
}

void Autopilot::outcome(const char* what) {
    te::log_info(std::string("Autopilot: level ") +
                 std::to_string(GameManager::Instance(engine_).CurrentLevel) + " " + what +
                 " at frame " + std::to_string(engine_.time().frame()) + ".");
}

te::SceneObject* Autopilot::live_finish_point(Velk_GameController& gc) const {
    const int level = gc.Current;
    if (level < 1 || level > static_cast<int>(gc.Levels.size())) return nullptr;
    const auto& objectives = gc.Levels[static_cast<size_t>(level - 1)].Objectives;
    const int k = gc.FinishCount - 1;
    if (k < 0 || k >= static_cast<int>(objectives.size())) return nullptr;
    te::SceneObject* fp = objectives[static_cast<size_t>(k)].FinishPoint.get();
    return fp && fp->active_in_hierarchy() ? fp : nullptr;
}

// The component that runs the screen: the level controller, a front-end screen's, or none.
static te::Component* screen_of(te::Scene& scene) {
    if (auto* gc = scene.first_component<Velk_GameController>()) return gc;
    if (auto* menu = scene.first_component<Velk_MainMenu>()) return menu;
    if (auto* levels = scene.first_component<Velk_LevelSelection>()) return levels;
    return scene.first_component<Velk_PlayerSelection>();
}

void Autopilot::step() {
    if (finished_) return;
    te::Scene& scene = engine_.scene();
    te::Component* screen = screen_of(scene);
    // The next level reloads the same scene: a new controller means a fresh start.
    if (scene.name() != scene_ || screen != screen_.get()) {
        scene_ = scene.name();
        screen_ = te::Ref<te::Component>(screen);
        throttle_set_ = false;
        outcome_frame_ = -1;
        menu_pressed_ = false;
        scene_since_ = engine_.time().unscaled_now();
    }
    auto* gc = dynamic_cast<Velk_GameController*>(screen);
    if (!gc) {
        front_end();
        return;
    }
    if (held(*gc)) return;
    play(*gc);
}

void Autopilot::after_frame() {
    if (finished_) return;
    if (auto* gc = dynamic_cast<Velk_GameController*>(screen_.get())) held(*gc);
}

// Presses the first shown button of the scene bound to `op` (with the whole-number argument
// `arg`, when it is not -1).
bool Autopilot::press_in_scene(const char* op, int arg) {
    for (const auto& o : engine_.scene().objects()) {
        auto* b = o->is_destroyed() ? nullptr : o->get_component<te::Button>();
        if (b && bound_to(*b, op, arg) && press_if_shown(o.get())) return true;
    }
    return false;
}

// The front end, as a player goes through it: Play on the menu, the highest level unlocked,
// Play with the first vehicle. Each screen gets a moment to set up its buttons first, and
// one press: the loads that follow are asynchronous.
void Autopilot::front_end() {
    if (menu_pressed_ || engine_.time().unscaled_now() - scene_since_ < 0.5) return;
    te::Scene& scene = engine_.scene();
    if (scene.first_component<Velk_MainMenu>()) {
        menu_pressed_ = press_in_scene("PlayBtn");
    } else if (auto* levels = scene.first_component<Velk_LevelSelection>()) {
        const int unlocked = SaveData::Instance(engine_) ? SaveData::Instance(engine_)->Level : 1;
        const int buttons = static_cast<int>(levels->LevelButtons.size());
        for (int level = std::min(unlocked, buttons); level >= 1 && !menu_pressed_; --level)
            menu_pressed_ = press_in_scene("PlayLevel", level);
    } else if (scene.first_component<Velk_PlayerSelection>()) {
        menu_pressed_ = press_in_scene("PlayLevel");
    }
}

bool Autopilot::held(Velk_GameController& gc) {
    const Game_Dialogues& ui = gc.Game_Elements;
    // Outcome panels first: the level is frozen behind them.
    if (te::SceneObject* p = ui.FinalComplete.get(); p && p->active_in_hierarchy()) {
        outcome("complete, the last one");
        ++completed_;
        finished_ = true;
        release();
        return true;
    }
    if (te::SceneObject* p = ui.LevelComplete.get(); p && p->active_in_hierarchy()) {
        if (outcome_frame_ >= 0) return true;  // the next level is on its way
        outcome("complete");
        outcome_frame_ = engine_.time().frame();
        release();
        if (++completed_ >= config_.levels && config_.levels > 0) {
            finished_ = true;
            return true;
        }
        press_bound(*p, "NextLevel");
        return true;
    }
    if (te::SceneObject* p = ui.LevelFailed.get(); p && p->active_in_hierarchy()) {
        release();
        if (outcome_frame_ >= 0) return true;  // waiting for the host's answer
        outcome("lost");
        outcome_frame_ = engine_.time().frame();
        if (!lose_pending_ || revived_) {
            failed_ = true;
            finished_ = true;
            return true;
        }
        // Watch the video for the revival, then play on to win.
        objectives_at_loss_ = GameManager::Instance(engine_).Objectives;
        finish_at_loss_ = gc.FinishCount;
        awaiting_revival_ = press_bound(*p, "Resuiiection");
        if (!awaiting_revival_)
            te::log_warning("Autopilot: the failure panel has no revive button.");
        revived_ = true;
        lose_pending_ = false;
        losing_ = false;
        return true;
    }
    outcome_frame_ = -1;
    watch_revival(gc);
    return false;
}

// What the player's inputs move: the walker the walking stick moves, or the controlled object.
te::SceneObject* Autopilot::controlled(Velk_GameController& gc) const {
    if (te::SceneObject* walker = walking_character(engine_.scene())) return walker;
    return gc.Players.empty() ? nullptr : gc.Players[0].get();
}

// The host's answer closed the failure panel: the level must run again as it stood, and the
// player must have the controls back.
void Autopilot::watch_revival(Velk_GameController& gc) {
    // Most frames there is nothing to watch: no search for the player, no texts for the log.
    if (!awaiting_revival_ && !watching_control_) return;
    te::SceneObject* me = controlled(gc);
    const std::string level = std::to_string(GameManager::Instance(engine_).CurrentLevel);
    const std::string frame = std::to_string(engine_.time().frame());
    if (awaiting_revival_) {
        awaiting_revival_ = false;
        const int left = GameManager::Instance(engine_).Objectives;
        std::string kept = left == objectives_at_loss_ && gc.FinishCount == finish_at_loss_
                               ? "as at the loss"
                               : "at the loss: " + std::to_string(objectives_at_loss_) +
                                     " left, finish point " + std::to_string(finish_at_loss_);
        te::log_info("Autopilot: level " + level + " revived at frame " + frame +
                     " (objectives left " + std::to_string(left) + ", finish point " +
                     std::to_string(gc.FinishCount) + ", " + kept + ").");
        watching_control_ = me != nullptr;
        if (me) revived_at_ = me->transform().position();
        return;
    }
    if (!watching_control_ || !me || engine_.time().scale() != 1) return;
    if (glm::length(me->transform().position() - revived_at_) < 1) return;
    watching_control_ = false;
    te::log_info("Autopilot: level " + level + " under control again at frame " + frame + ".");
}

void Autopilot::play(Velk_GameController& gc) {
    // A loss after the first objectives shows that the revival keeps what was done.
    const size_t level = static_cast<size_t>(gc.Current - 1);
    const int objectives =
        level < gc.Levels.size() ? static_cast<int>(gc.Levels[level].Objectives.size()) : 0;
    losing_ = lose_pending_ && gc.FinishCount >= std::min(config_.lose_at, objectives);
    if (te::SceneObject* story = gc.storyImage.get(); story && story->active_in_hierarchy()) {
        press_if_shown(gc.okBtn.get());
        return;
    }
    press_if_shown(gc.instructionBtn.get());

    te::SceneObject* me = controlled(gc);
    if (!me || !me->active_in_hierarchy() || kinematic(*me) || engine_.time().scale() == 0) {
        release();
        return;
    }
    if (me->get_component<PlaneController>())
        fly(*me, gc);
    else if (me->get_component<te::CharacterMover>())
        walk(*me, gc);
    else if (me->get_component<te::VehicleController>())
        drive(*me, gc);
    else
        release();
}
