#pragma once
// The minimap package: a top-down map that centres on one object, and the icons it shows.
// The map keeps what a renderer needs as state; drawing it is the window's job.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

class MinimapIcon;

class Minimap : public Component {
  public:
    static void register_type(Registry& registry);
    Ref<SceneObject> target;  // the object the map centres on
    float height = 120.0f;    // of the map's eye above the target, metres
    float zoom = 1.0f;        // map units per metre
    bool rotate_with_target = false;

    // nullptr leaves the map where it last was.
    void set_target(SceneObject* object);
    // Where the map is centred: the target's position, updated after every frame's routines.
    const Vec3& center() const { return center_; }
    float heading() const { return heading_; }  // the map's up, degrees of world heading
    // The icons shown now: those on active objects, enabled, in load order.
    std::vector<MinimapIcon*> icons() const;

    void on_late_frame() override;

  private:
    Vec3 center_{0, 0, 0};
    float heading_ = 0;
};

// Marks its object on the minimap. After every frame the map writes where the icon stands on
// it: metres east (x) and north (y) of the map's centre, times the zoom, and its heading.
class MinimapIcon : public Component {
  public:
    static void register_type(Registry& registry);
    std::string icon = "dot";
    Color color{1, 1, 1, 1};
    float size = 1.0f;
    bool rotate_with_object = true;

    const Vec2& map_position() const { return map_position_; }
    float map_heading() const { return map_heading_; }

  private:
    friend class Minimap;
    Vec2 map_position_{0, 0};
    float map_heading_ = 0;
};

}  // namespace te
