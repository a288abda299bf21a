#pragma once
// The autopilot: plays the gameplay scene like a player would, with the player's inputs only.
// It writes the walking, flying and driving axes as a gamepad does, moves the throttle slider
// and presses buttons through the UI, so a
// recording of an autopilot run is a recording of inputs like any other. It steers the
// controlled object to what the level wants next: the open finish point, the collector, the
// car to get into, or the aeroplane's stopping zone after climbing over the towers and gliding
// down. Asked to lose, it heads for the nearest water (or waits for the clock on a timed level),
// takes the revival from the failure panel, and then plays on to win. Outside the gameplay
// scene it goes through the front end as a player would: play, the highest unlocked level,
// the first vehicle.
#include <string>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {
class Component;
class Engine;
class SceneObject;
}  // namespace te

class Velk_GameController;

class Autopilot {
  public:
    struct Config {
        int levels = 0;           // levels to complete before stopping; 0: until the final panel
        bool lose_first = false;  // lose the first level once, revive, then win it
        int lose_at = 1;          // ... on the way to this objective (the last, if it has fewer)
    };
    Autopilot(te::Engine& engine, Config config);

    // This frame's inputs; call before each engine step.
    void step();
    // Reads the frame's outcome (panels shown, a revival taken); call after each engine step,
    // so a run can end on the frame that showed its last panel.
    void after_frame();
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }  // stopped on a failure it did not want
    int completed() const { return completed_; }

  private:
    // Panels that freeze the level: outcome, revival. True while the level is held by one.
    bool held(Velk_GameController& gc);
    void watch_revival(Velk_GameController& gc);
    te::SceneObject* controlled(Velk_GameController& gc) const;
    void front_end();
    bool press_in_scene(const char* op, int arg = -1);
    void play(Velk_GameController& gc);
    void walk(te::SceneObject& walker, Velk_GameController& gc);
    void drive(te::SceneObject& car, Velk_GameController& gc);
    void fly(te::SceneObject& plane, Velk_GameController& gc);
    te::SceneObject* live_finish_point(Velk_GameController& gc) const;
    bool press_bound(te::SceneObject& panel, const char* op);
    bool press_if_shown(te::SceneObject* button);
    void release();
    void outcome(const char* what);

    te::Engine& engine_;
    Config config_;
    bool finished_ = false;
    bool failed_ = false;
    int completed_ = 0;
    bool lose_pending_ = false;  // to lose once, then revive
    bool losing_ = false;        // heading for the loss now
    bool revived_ = false;
    bool awaiting_revival_ = false;  // revive pressed, the host's answer not yet in
    bool watching_control_ = false;  // revived; waiting for the player to move again
    te::Vec3 revived_at_{0, 0, 0};
    int objectives_at_loss_ = 0;
    int finish_at_loss_ = 0;
    bool menu_pressed_ = false;  // this front-end screen's button has been pressed
    double scene_since_ = 0;     // unscaled time the current scene was first seen
    long outcome_frame_ = -1;    // frame of the outcome panel last reported
    bool throttle_set_ = false;
    long drive_frame_ = -2;          // the last frame the car was driven
    int stuck_frames_ = 0;           // frames the car has stood still under throttle
    int reverse_frames_ = 0;         // frames left of backing off
    std::string scene_;              // the scene the state above belongs to
    te::Ref<te::Component> screen_;  // and the controller of its screen
};
