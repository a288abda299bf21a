#pragma once
// Cockpit parts swung by two keys within fixed limits: the yoke, the ailerons, the rudder and
// the elevator. One implementation, parameterised by axis, keys and limits.
#include "platform/core/component.h"
#include "platform/core/input.h"

class SwingPart : public te::Component {
  public:
    int turnSpeed = 50;  // degrees per second

    void on_frame() override;

  protected:
    // `axis` 0 x, 1 y, 2 z of the local angles.
    SwingPart(int axis, te::Key plus, te::Key minus, float lower, float upper)
        : axis_(axis), plus_(plus), minus_(minus), lower_(lower), upper_(upper) {}
    virtual float lower_limit() const { return lower_; }

  private:
    int axis_;
    te::Key plus_;
    te::Key minus_;
    float lower_;
    float upper_;
    // A rotation the limits left as it was, and the lower limit then: untouched, a part read
    // back at that rotation is given that rotation again.
    te::Quat held_{1, 0, 0, 0};
    float held_lower_ = 0;
    bool holding_ = false;
};

// Control yoke: roll axis, Z raises, X lowers.
class joysticks : public SwingPart {
  public:
    static void register_type(te::Registry& registry);
    joysticks() : SwingPart(2, te::Key::Z, te::Key::X, -30, 30) {}
};

// Left aileron: Z raises, X lowers.
class turnu0020L : public SwingPart {
  public:
    static void register_type(te::Registry& registry);
    turnu0020L() : SwingPart(0, te::Key::Z, te::Key::X, -30, 30) {}
};

// Right aileron: the mirror of the left one.
class turnu0020R : public SwingPart {
  public:
    static void register_type(te::Registry& registry);
    turnu0020R() : SwingPart(0, te::Key::X, te::Key::Z, -30, 30) {}
};

// Rudder: heading axis, X raises, Z lowers.
class turnu0020rudder : public SwingPart {
  public:
    static void register_type(te::Registry& registry);
    turnu0020rudder() : SwingPart(1, te::Key::X, te::Key::Z, -30, 30) {}
};

// Elevator: S raises, A lowers; the lower limit is a scene value.
class elevators : public SwingPart {
  public:
    static void register_type(te::Registry& registry);
    int angle = -30;  // lower limit, degrees
    elevators() : SwingPart(0, te::Key::S, te::Key::A, -30, 40) {}

  protected:
    float lower_limit() const override { return static_cast<float>(angle); }
};
