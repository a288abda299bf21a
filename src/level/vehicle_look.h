#pragma once
// Dresses a car in the model of the vehicle the player chose: the car the levels drive first
// wears the chosen vehicle's model, and the second car the other one, so that the two stay
// told apart. It only sets the mesh of its object's MeshRenderer when the scene starts; the
// car's body, colliders and wheels are the same whichever model it wears.
#include <string>
#include <vector>

#include "platform/core/component.h"

class VehicleLook : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    // Model per vehicle choice (GameManager.CurrentPlayer); a choice past its end keeps the
    // mesh the scene gave.
    std::vector<std::string> looks;

    void on_start() override;
};
