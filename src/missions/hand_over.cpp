/*
 * Moves the missions from walking to driving, with a fade over each change of character. Walking
 * into the collector gives the "Person" the luggage and the tag "Tycoon", and the car then reacts
 * to that tag. The collision handler picks a routine by level and objectives left; the routine
 * swaps characters, cameras and controls behind the fade and may complete the objective. Tags
 * carry the state from one component to the next, so the order in which they are set and looked up
 * matters.
 */
#include "missions/hand_over.h"

#include "level/levels_script.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"
#include "state/game_manager.h"

namespace {

// Gives false when the other object no longer exists.
bool TaggedAs(const te::ContactEvent& e, const char* tag) {
    const te::SceneObject* o = e.other_object.get();
    return o != nullptr && o->compare_tag(tag);
}

bool Level(te::Engine& engine, int n) {
    return GameManager::Instance(engine).CurrentLevel == n;
}

bool Left(te::Engine& engine, int k) {
    return GameManager::Instance(engine).Objectives == k;
}

}  // namespace

// ------------------------------------------------------------------ StandingBoy

void StandingBoy::on_trigger_enter(const te::ContactEvent& e) {
    if (!TaggedAs(e, "Person")) return;
    Fades fades(engine());
    fades.Cover(1);
    // The routine takes its own copy of the fades, because the local one is gone once this handler
    // returns.
    start_routine(CollectorDelay(fades));
}

// Waits a second for the cover, then makes the change for the current level. Finish is reached
// even when no level matches, so the fade that was started is closed in every case.
te::Routine StandingBoy::CollectorDelay(Fades fades) {
    co_await te::wait(1.0);
    // The pick-up: the walker faces the car, takes the luggage and becomes the "Tycoon".
    auto pick_up = [this](const te::Ref<te::SceneObject>& luggage, const char* field,
                          bool minimap) {
        // Fetched once, before the retagging, because afterwards a search for "Person" would not
        // find this walker.
        te::SceneObject* person = steps_.Tagged("Person");
        if (person) person->transform().set_euler_angles({0, 90, 0});
        steps_.SetInstruction("现在去坐在车里........");
        if (person) person->set_tag("Tycoon");
        if (minimap) {
            // Has to follow the retagging, as the target is named by its new tag.
            if (auto play = steps_.Play()) play->SetMinimapTarget("Tycoon");
        }
        steps_.SetActive(luggage, true, field);
        if (auto* people = scene().first_component<Levels_Script>()) {
            if (te::SceneObject* man = people->mStandingMan.get()) man->set_active(false);
        }
    };
    if (Level(engine(), 1)) {
        pick_up(bCase, "bCase", true);
        co_await te::wait(3.0);
        fades.Uncover(1);
    }
    // Level and count are read afresh here, after the waits. The luggage is handed over with two
    // objectives left in level 3 but with one left in level 7.
    if (Level(engine(), 3) && Left(engine(), 2)) {
        pick_up(golf_Kit, "golf_Kit", false);
        co_await te::wait(3.0);
        fades.Uncover(1);
    }
    if (Level(engine(), 7) && Left(engine(), 1)) {
        pick_up(bCase, "bCase", false);
        co_await te::wait(3.0);
        fades.Uncover(1);
    }
    fades.Finish();
}

// ------------------------------------------------------------------ SecondManOn

void SecondManOn::on_frame() {
    auto take_over = [this](const char* tag) {
        te::SceneObject* walker = scene().find_with_tag(tag);
        if (walker == nullptr) return;
        if (auto play = steps_.Play()) {
            play->SetControlledObject(walker);
            play->SetFollowTarget(tag, Mobile_Component.get());
        }
        // Comes last, since the follow target above is given the old tag. It also makes the
        // take-over happen once: on the next frame the search for the old tag no longer finds this
        // walker.
        walker->set_tag("Car1");
    };
    if (Level(engine(), 4) && Left(engine(), 1)) take_over("Person");
    if (Level(engine(), 6) && Left(engine(), 1)) take_over("StandingMan");
}

// ------------------------------------------------------------------ CarControlsActivation

void CarControlsActivation::on_collision_begin(const te::ContactEvent& e) {
    Fades fades(engine());
    if (Level(engine(), 1) && (Left(engine(), 2) || Left(engine(), 1)) && TaggedAs(e, "Tycoon")) {
        fades.Cover(1);
        if (auto play = steps_.Play()) {
            play->SetControlled("Car1");
            if (Velk_GameController* gc = steps_.Controller(); gc && !gc->Players.empty()) {
                // Slot 0 is read after SetControlled, so the map gets the object that is
                // controlled now.
                if (te::SceneObject* controlled = gc->Players[0].get()) {
                    if (te::Minimap* map = play->Map()) map->set_target(controlled);
                }
            }
        }
        start_routine(Control_Activation(fades));
    }
    if (Level(engine(), 3) && Left(engine(), 2) && TaggedAs(e, "Tycoon")) {
        fades.Cover(1);
        start_routine(Control_Activation_2(fades));
    }
    if (Level(engine(), 7) && Left(engine(), 1) && TaggedAs(e, "Tycoon")) {
        fades.Cover(1);
        ShowDriver(false);
        start_routine(Control_Activation(fades));
    }
    if (Level(engine(), 6) && TaggedAs(e, "Person")) {
        fades.Cover(1);
        if (isObjective && Left(engine(), 1)) GameManager::Instance(engine()).TaskComplete();
        start_routine(Control_Activation_1(fades));
    }
}

void CarControlsActivation::ShowDriver(bool second) {
    if (Velk_GameController* gc = steps_.Controller())
        steps_.SetActive(second ? gc->driver2 : gc->driver1, true, second ? "driver2" : "driver1");
}

te::Routine CarControlsActivation::Control_Activation(Fades fades) {
    return IntoCar(fades, false);
}

te::Routine CarControlsActivation::Control_Activation_2(Fades fades) {
    return IntoCar(fades, true);
}

// Shared by both drivers: second_driver is true for level 3 and shows driver2. Walking controls go
// off and driving ones on a second after the cover starts, and the fade lifts a second after that.
te::Routine CarControlsActivation::IntoCar(Fades fades, bool second_driver) {
    co_await te::wait(1.0);
    steps_.SetActive(Mobile_Component, false, "Mobile_Component");
    if (auto play = steps_.Play()) play->SetOverlay("Mobile_Ctrl", false);
    ShowDriver(second_driver);
    steps_.SetActive(Drive_Component, true, "Drive_Component");
    steps_.SetActive(Drive_Cam, true, "Drive_Cam");
    if (te::SceneObject* tycoon = steps_.Tagged("Tycoon")) tycoon->set_active(false);
    co_await te::wait(1.0);
    fades.Uncover(1);
    // The car is released to physics only now, so it does not move while the screen is covered.
    if (auto play = steps_.Play()) play->SetKinematic("Car2", false);
    if (isObjective) {
        GameManager::Instance(engine()).TaskComplete();
        if (te::SceneObject* car = steps_.Tagged("Car2")) {
            if (auto* vehicle = car->get_component<te::VehicleController>())
                vehicle->set_engine_sound_enabled(true);
        }
    }
    fades.Finish();
}

// Level 6: the "Person" stays behind in the car and control passes to the "StandingMan". Once one
// objective is left, SecondManOn looks for that same tag and turns him into "Car1".
te::Routine CarControlsActivation::Control_Activation_1(Fades fades) {
    co_await te::wait(1.0);
    if (te::SceneObject* person = steps_.Tagged("Person")) person->set_active(false);
    ShowDriver(true);
    if (auto play = steps_.Play()) {
        play->SetControlled("StandingMan");
        play->SetFollowTarget("StandingMan", Mobile_Component.get());
    }
    co_await te::wait(1.0);
    fades.Uncover(1);
    if (isObjective) GameManager::Instance(engine()).TaskComplete();
    fades.Finish();
}

// The strings are the registered names and stand apart from the C++ members, so renaming a member
// does not rename its field.
void StandingBoy::register_type(te::Registry& r) {
    r.component<StandingBoy>("StandingBoy")
        .field("bCase", &StandingBoy::bCase)
        .field("golf_Kit", &StandingBoy::golf_Kit);
}

void SecondManOn::register_type(te::Registry& r) {
    r.component<SecondManOn>("SecondManOn")
        .field("Mobile_Component", &SecondManOn::Mobile_Component);
}

// isObjective starts as false, so getting into a car completes an objective only where this field
// is set.
void CarControlsActivation::register_type(te::Registry& r) {
    using C = CarControlsActivation;
    r.component<C>("CarControlsActivation")
        .field("Drive_Component", &C::Drive_Component)
        .field("Mobile_Component", &C::Mobile_Component)
        .field("Drive_Cam", &C::Drive_Cam)
        .field("isObjective", &C::isObjective);
}
