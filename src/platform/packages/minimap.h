#pragma once
// The minimap package: a top-down map that centres on one object, and the icons it shows.
// The map keeps what a renderer needs as state; drawing it is the window's job. Each icon
// says how it looks (shape, colour, size) and what it marks (kind); the map works out where
// it stands, and draws the icon of the object it follows in a look of its own, so the player
// can always tell himself from the other cars.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace te {

class MinimapIcon;

// The shapes a renderer draws, by the names scene data uses.
enum class MinimapShape { dot, arrow, square, diamond, ring, triangle };
// "dot", "arrow", "square", "diamond", "ring", "triangle"; false for any other name.
bool minimap_shape_from_name(std::string_view name, MinimapShape& out);

class Minimap : public Component {
  public:
    static void register_type(Registry& registry);
    Ref<SceneObject> target;  // the object the map centres on
    float height = 120.0f;    // metres across the map shows (and of its eye above the target)
    float zoom = 1.0f;        // map units per metre
    bool rotate_with_target = false;
    // How the icon of the object the map follows is drawn, whatever its own look.
    std::string target_shape = "arrow";
    Color target_color{1, 1, 1, 1};
    float target_size = 1.6f;

    // nullptr leaves the map where it last was.
    void set_target(SceneObject* object);
    // Where the map is centred: the target's position, updated after every frame's routines.
    const Vec3& center() const { return center_; }
    float heading() const { return heading_; }  // the map's up, degrees of world heading
    // Metres across the map shows now: `height`, or the span the followed object's icon asks
    // for (an aeroplane covers a kilometre in seconds and needs a wider map than a walker).
    float span() const { return span_; }
    // Half the map's side in map units: an icon whose map position lies beyond it on either
    // axis is off the map.
    float half_extent() const { return span_ * 0.5f * (zoom > 0.001f ? zoom : 1.0f); }
    // The icons shown now: those on active objects, enabled, in load order.
    ComponentRange<MinimapIcon> icons() const;

    void on_late_frame() override;

    // Writes where each icon stands on the map, if not yet done since the last frame. The
    // icons ask for it when read: after a frame that nobody looks at (no window), the work is
    // never done.
    void place_icons();

  private:
    void list_icons();

    Vec3 center_{0, 0, 0};
    float heading_ = 0;
    float span_ = 120.0f;
    // icons() as the scene's structure last stood: most icons sit on objects of other levels,
    // switched off, and need not be passed over every frame.
    std::vector<MinimapIcon*> shown_;
    std::uint64_t shown_at_ = ~std::uint64_t{0};
    // The object followed at the last frame, and whether its icons are still to be placed.
    Ref<SceneObject> placing_for_;
    bool pending_ = false;
};

// Marks its object on the minimap. After every frame the map works out where the icon stands
// on it: metres east (x) and north (y) of the map's centre, times the zoom, and its heading.
// What is read here is where the icon stood at the end of the last frame.
class MinimapIcon : public Component {
  public:
    static void register_type(Registry& registry);
    std::string shape = "dot";  // see MinimapShape
    Color color{1, 1, 1, 1};
    float size = 1.0f;
    // What it marks, for readers of the map ("vehicle", "character", "aircraft", "goal",
    // "stop", "runway"); the look does not depend on it.
    std::string kind;
    bool rotate_with_object = true;
    // Off the map, drawn on its edge toward where it lies (the way to a goal).
    bool keep_in_view = false;
    // While the map follows this icon's object it shows this many metres across; 0 keeps
    // the map's own.
    float follow_span = 0.0f;

    const Vec2& map_position() const { return settled().map_position_; }
    float map_heading() const { return settled().map_heading_; }
    // What a renderer draws: the map's target look for the followed object, else the icon's
    // own; the position held on the map's edge when the icon keeps in view and lies off it.
    MinimapShape shown_shape() const { return settled().shown_shape_; }
    const Color& shown_color() const { return settled().marks_target_ ? target_color_ : color; }
    float shown_size() const { return settled().marks_target_ ? target_size_ : size; }
    const Vec2& shown_position() const { return settled().shown_position_; }
    // On the followed object or its parts.
    bool marks_target() const { return settled().marks_target_; }
    bool on_edge() const { return settled().on_edge_; }  // held on the edge, not where it is
    bool off_map() const { return settled().off_map_; }  // beyond the edge and not held there

  private:
    friend class Minimap;
    // This icon after the map that lists it has placed its icons.
    const MinimapIcon& settled() const;

    Ref<Minimap> map_;  // the map that listed it last
    Vec2 map_position_{0, 0};
    float map_heading_ = 0;
    Vec2 shown_position_{0, 0};
    MinimapShape shown_shape_ = MinimapShape::dot;
    Color target_color_{1, 1, 1, 1};
    float target_size_ = 1.0f;
    bool marks_target_ = false;
    bool on_edge_ = false;
    bool off_map_ = false;
};

}  // namespace te
