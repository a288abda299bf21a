/*
 * Takes a parking from first contact to the next play mode. on_trigger_enter freezes the car, sets
 * IsParked against further contacts and starts Parking_Pos, while on_frame fills the progress
 * image independently. Parking_Pos is a chain of blocks, not a switch: each tests the level and
 * the objectives left when it is reached, so one parking can run several, and moving a block past
 * a wait or a TaskComplete can change which ones match. The epilogue gives a car back its drag and
 * its vehicle controller.
 */
#include "missions/parking_script.h"

#include <utility>

#include "level/levels_script.h"
#include "platform/core/audio.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"
#include "state/game_manager.h"

namespace {

bool IsCar(const te::SceneObject& o) {
    return o.compare_tag("Car1") || o.compare_tag("Car2");
}

// What a placement moves: the object that carries the body, when the collider sits on a part.
te::SceneObject* Placed(te::SceneObject* o) {
    if (o == nullptr) return nullptr;
    te::RigidBody* body = BodyOf(*o);
    // An object with no body on itself or a parent is moved directly.
    return body ? &body->object() : o;
}

}  // namespace

void ParkingScript::on_start() {
    if (te::Image* img = parkingImg.get()) img->set_enabled(true);
}

void ParkingScript::on_frame() {
    if (!pImg || !once) return;
    te::Image* img = parkingImg.get();
    if (img == nullptr) return;
    // A quarter per second fills the image in 4 s, the same time Parking_Pos waits when there is
    // an image; change both together. At 60 frames a second one frame adds about 0.004.
    img->set_fill(img->fill() + 0.25f * engine().time().delta());
    if (img->fill() == 1.0f) {
        img->set_fill(0);
        img->set_enabled(false);
        // Nothing in this class sets once again, so the image fills for one parking only.
        once = false;
    }
}

void ParkingScript::on_trigger_enter(const te::ContactEvent& e) {
    te::SceneObject* arriving = e.other_object.get();
    // IsParked is not cleared in this class, so the zone takes one car and ignores later contacts.
    if (arriving == nullptr || !IsCar(*arriving) || IsParked) return;
    // Paused until the prologue of Parking_Pos resumes it.
    engine().audio().set_paused(true);
    if (te::RigidBody* body = BodyOf(*arriving)) {
        // The epilogue sets a car's drag back to 0.05. The kinematic state is lifted separately,
        // through SetKinematic in blocks 11 and 17.
        body->set_drag(10);
        body->set_kinematic(true);
    }
    if (te::VehicleController* vehicle = VehicleOf(*arriving)) {
        vehicle->set_engine_sound_enabled(false);
        vehicle->set_enabled(false);
    }
    if (te::SceneObject* drive = Drive_Component.get()) drive->set_active(false);
    IsParked = true;
    // Lets on_frame start filling in the same moment as the routine's wait; without an image both
    // are skipped.
    if (parkingImg) pImg = true;
    parking_ = start_routine(Parking_Pos(e.other));
}

void ParkingScript::SetDriving(bool on) {
    steps_.SetActive(Drive_Component, on, "Drive_Component");
    steps_.SetActive(Drive_Cam, on, "Drive_Cam");
}

void ParkingScript::ToWalking() {
    SetDriving(false);
    steps_.SetActive(Mobile_Component, true, "Mobile_Component");
}

void ParkingScript::SetRotation(te::SceneObject* o, const te::Vec3& euler) {
    // Goes through Placed, so a contact on a part turns the whole car and not the part alone.
    if (te::SceneObject* placed = Placed(o)) placed->transform().set_euler_angles(euler);
}

void ParkingScript::SetDrag(te::SceneObject* o, float drag) {
    // Does nothing for a null object or one without a body, so the routine can pass whatever its
    // reference still resolves to after a wait.
    if (te::RigidBody* body = o ? BodyOf(*o) : nullptr) body->set_drag(drag);
}

void ParkingScript::SetKinematic(te::SceneObject* o, bool on) {
    if (te::RigidBody* body = o ? BodyOf(*o) : nullptr) body->set_kinematic(on);
}

te::Routine ParkingScript::Parking_Pos(te::Ref<te::Collider> other1) {
    GameManager& game = GameManager::Instance(engine());
    // Both helpers read GameManager at each call, so a test after a wait or a TaskComplete sees
    // the values of that moment, not those at the time of parking.
    const auto level = [&game](int n) { return game.CurrentLevel == n; };
    const auto left = [&game](int k) { return game.Objectives == k; };
    // Held as a reference and resolved at each use, because the object may be destroyed during the
    // waits.
    te::Ref<te::SceneObject> arriving;
    if (te::Collider* c = other1.get()) arriving = &c->object();
    Fades fades(engine());
    auto people = [this]() -> Levels_Script* {
        auto play = steps_.Play();
        return play ? play->People() : nullptr;
    };
    auto gc = [this] { return steps_.Controller(); };
    auto show_driver = [&](int which, bool on) {
        if (Velk_GameController* c = gc())
            steps_.SetActive(which == 1 ? c->driver1 : c->driver2, on,
                             which == 1 ? "driver1" : "driver2");
    };

    // Prologue.
    if (parkingImg) co_await te::wait(4.0);
    // Hides the rearranging that follows. A block that does not uncover the screen itself leaves
    // that to a later block or to Finish in the epilogue.
    fades.Cover(1);
    if (te::SceneObject* spot = steps_.Tagged("Parking")) spot->set_active(false);
    engine().audio().set_paused(false);

    // Block 1: from the car to walking.
    if (level(1) && left(1)) {
        SetRotation(arriving.get(), {0, -90, 0});
        show_driver(1, false);
        if (Levels_Script* p = people()) p->ActivateLevelPerson();
        ToWalking();
        if (auto play = steps_.Play()) {
            play->SetOverlay("Mobile_Ctrl", true);
            play->SetOverlay("Plane_Ctrl", false);
            play->SetFollowTarget("Person", Mobile_Component.get());
            play->SetControlled("Person");
        }
        // Gives the 1 s cover time to finish before the screen is uncovered.
        co_await te::wait(1.0);
        fades.Uncover(1);
    }

    // Blocks 2 to 4: the car turned to the heading of each of the three parkings.
    if (level(2)) {
        static constexpr std::pair<int, float> kTurns[] = {{3, -90.0f}, {2, 0.0f}, {1, 90.0f}};
        for (const auto& [count, heading] : kTurns) {
            // The count is read anew for each entry, also after the 2 s wait. With 2 left, the -90
            // entry is skipped and the car turns to 0; the 90 entry then applies only if 1 is left
            // by that time.
            if (!left(count)) continue;
            steps_.SetActive(Drive_Component, false, "Drive_Component");
            SetRotation(arriving.get(), {0, heading, 0});
            co_await te::wait(2.0);
            fades.Uncover(1);
        }
    }

    // Block 5: from the first car to the second.
    if (level(3) && left(3)) {
        // Camera, vehicle and control pass to Car2 together, and Car1 is made kinematic so that
        // forces no longer move it. With the same level and count, blocks 13 and 17 carry on: the
        // driving rig returns, the objective completes and Car2 is released.
        if (auto play = steps_.Play()) {
            play->DriveCameraFollows(Car2.get(), Drive_Cam.get());
            play->SetVehicleEnabled("Car2", true, true);
            play->SetVehicleEnabled("Car1", false, true);
            play->SetControlled("Car2");
            play->SetKinematic(Car1.get(), true, "Car1");
        }
        show_driver(1, false);
        show_driver(2, true);
    }

    // Block 6: from the car to walking; the walker completes the objective at the car.
    if (level(3) && left(2)) {
        if (Levels_Script* p = people()) p->ActivateLevelPerson();
        show_driver(2, false);
        ToWalking();
        // The car gets a fixed pose wherever in the zone it stopped, and Placed makes sure the
        // whole car moves.
        if (te::SceneObject* placed = Placed(arriving.get())) {
            placed->transform().set_position({-30.04f, 162.44f, 2.1f});
            placed->transform().set_euler_angles({-0.139f, -88.177f, 0.001f});
        }
        if (auto play = steps_.Play()) {
            play->SetOverlay("Mobile_Ctrl", true);
            play->SetFollowTarget("Person", Mobile_Component.get());
        }
        fades.Uncover(1);
    }

    // Block 7: from the second car to the first.
    if (level(7) && left(2)) {
        // Blocks 14 and 18 carry on from here with the same level and count, turning the driving
        // rig on and completing the objective.
        if (auto play = steps_.Play()) {
            play->DriveCameraFollows(Car1.get(), Drive_Cam.get());
            play->SetVehicleEnabled("Car2", false, true);
            play->SetVehicleEnabled("Car1", true, true);
            play->SetControlled("Car1");
        }
    }

    // Block 8: from the car to walking.
    if (level(7) && left(1)) {
        if (Levels_Script* p = people()) p->ActivateLevelPerson();
        show_driver(1, false);
        ToWalking();
        if (auto play = steps_.Play()) {
            play->SetOverlay("Mobile_Ctrl", true);
            play->SetFollowTarget("Person", Mobile_Component.get());
        }
        fades.Uncover(1);
    }

    // Block 9: from the car to the aeroplane, at a fixed spot.
    if (level(8) && left(2)) {
        if (auto play = steps_.Play()) play->SetVehicleEnabled(Car1.get(), false, false, "Car1");
        steps_.SetActive(Plane, true, "Plane");
        if (te::SceneObject* plane = Plane.get()) {
            if (auto* sound = plane->get_component_in_children<te::AudioSource>(true))
                sound->set_enabled(true);
        }
        fades.Cover(1);
        co_await te::wait(1.0);
        if (auto play = steps_.Play()) {
            play->SetOverlay("Plane_Ctrl", true);
            // Flight uses the walking rig, so ToWalking turns that on first; its clip planes and
            // cameras are then set for the plane, and Mobile_Ctrl gives way to Plane_Ctrl.
            ToWalking();
            play->SetRigClipPlanes(Mobile_Component.get(), 5, 2500);
            play->SetRigCameras(Mobile_Component.get(), false, true);
            play->SetOverlay("Mobile_Ctrl", false);
            play->SetControlled("Player");
            play->SetKinematic("Player", false);
            play->PlaceTagged("Player", {156.93f, 163.5f, 5716.08f}, {0, 180, 0});
            play->SetMinimapTarget("Player");
        }
        co_await te::wait(1.0);
        // Completed before the uncover, so the change happens behind the cover.
        game.TaskComplete();
        fades.Uncover(1);
    }

    // Block 10.
    if (level(2) && (left(3) || left(2) || left(1))) {
        if (Levels_Script* p = people()) p->ActivateLevelPerson();
    }

    // Block 11: the objective completed, the arriving object released.
    if (level(2) || level(4) || level(5) || level(6)) {
        // The cover starts at 3 s and takes 1 s, so at 5 s, when the objective completes and the
        // body is released, the screen has been fully covered for a second.
        co_await te::wait(3.0);
        fades.Cover(1);
        co_await te::wait(2.0);
        game.TaskComplete();
        SetKinematic(arriving.get(), false);
        fades.Uncover(1);
    }

    // Block 12: driving again.
    if (level(2)) {
        // Level 2 goes on in the same car, so the engine sound switched off on contact comes back
        // here.
        if (te::SceneObject* a = arriving.get()) {
            if (te::VehicleController* vehicle = VehicleOf(*a))
                vehicle->set_engine_sound_enabled(true);
        }
        steps_.SetActive(Drive_Component, true, "Drive_Component");
    }

    // Blocks 13 and 14.
    if (level(3) && (left(3) || left(1)))
        steps_.SetActive(Drive_Component, true, "Drive_Component");
    if (level(7) && left(2)) steps_.SetActive(Drive_Component, true, "Drive_Component");

    // Blocks 15 and 16: the other walker takes over.
    if ((level(4) || level(6)) && left(1)) {
        // On levels 4 and 6 block 11 has already run, so the count tested above is the one its
        // TaskComplete left.
        if (Levels_Script* p = people()) {
            p->GetActivePerson();
            p->ActivateLevelPerson();
        }
        if (auto play = steps_.Play()) play->SetControlled("StandingMan");
    }

    // Block 17.
    if (level(3) && (left(3) || left(1))) {
        co_await te::wait(3.0);
        fades.Cover(1);
        game.TaskComplete();
        fades.Uncover(1);
        SetKinematic(Car2.get(), false);
    }

    // Block 18.
    if (level(7) && left(2)) {
        show_driver(2, true);
        co_await te::wait(3.0);
        fades.Cover(1);
        game.TaskComplete();
        fades.Uncover(1);
    }

    // Epilogue.
    if (auto* icon = scene().first_component<te::MinimapIcon>()) icon->object().set_active(false);
    // The object is resolved and its tag tested again, since either may have changed during the
    // waits.
    if (te::SceneObject* a = arriving.get(); a && IsCar(*a)) {
        SetDrag(a, 0.05f);
        if (te::VehicleController* vehicle = VehicleOf(*a)) vehicle->set_enabled(true);
    }
    // On level 1 with 2 objectives left, for example, no block matches, and this call removes the
    // cover put up in the prologue.
    fades.Finish();
}

void ParkingScript::register_type(te::Registry& r) {
    using P = ParkingScript;
    // The flags once, IsParked and pImg are registered beside the references, so their starting
    // values can come from outside; steps_ and parking_ cannot.
    r.component<P>("ParkingScript")
        .field("parkingImg", &P::parkingImg)
        .field("once", &P::once)
        .field("Drive_Component", &P::Drive_Component)
        .field("Mobile_Component", &P::Mobile_Component)
        .field("Drive_Cam", &P::Drive_Cam)
        .field("Car2", &P::Car2)
        .field("Car1", &P::Car1)
        .field("Plane", &P::Plane)
        .field("IsParked", &P::IsParked)
        .field("pImg", &P::pImg);
}
