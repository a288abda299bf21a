#include "platform/packages/minimap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace te {

namespace {

constexpr std::array<std::pair<std::string_view, MinimapShape>, 6> kShapes{{
    {"dot", MinimapShape::dot},
    {"arrow", MinimapShape::arrow},
    {"square", MinimapShape::square},
    {"diamond", MinimapShape::diamond},
    {"ring", MinimapShape::ring},
    {"triangle", MinimapShape::triangle},
}};

// An unknown name draws a dot, said once per name so a typo in the scene is seen.
MinimapShape shape_or_dot(const std::string& name) {
    MinimapShape s{};
    if (minimap_shape_from_name(name, s)) return s;
    // Engines may run on several threads (the tests do); the list of names told is shared.
    static std::mutex told_mutex;
    static std::vector<std::string> told;
    const std::lock_guard lock(told_mutex);
    if (std::find(told.begin(), told.end(), name) == told.end()) {
        told.push_back(name);
        log_warning("Minimap: unknown icon shape \"" + name + "\", drawn as a dot");
    }
    return MinimapShape::dot;
}

bool under(const SceneObject* object, const SceneObject* root) {
    for (; object; object = object->parent())
        if (object == root) return true;
    return false;
}

}  // namespace

bool minimap_shape_from_name(std::string_view name, MinimapShape& out) {
    for (const auto& [n, s] : kShapes)
        if (n == name) {
            out = s;
            return true;
        }
    return false;
}

void Minimap::set_target(SceneObject* object) {
    // Told every frame, mostly of the same object: a new reference only for another one.
    if (object && target.get() == object) return;
    target = Ref<SceneObject>(object);
}

ComponentRange<MinimapIcon> Minimap::icons() const {
    return scene().components<MinimapIcon>(Listed::live);
}

void Minimap::list_icons() {
    shown_at_ = scene().structure_version();
    shown_.clear();
    for (MinimapIcon* icon : icons()) {
        shown_.push_back(icon);
        if (icon->map_.get() != this) icon->map_ = Ref<Minimap>(this);
    }
}

void Minimap::on_late_frame() {
    SceneObject* t = target.get();
    if (t) {
        center_ = t->transform().position();
        heading_ = rotate_with_target ? t->transform().euler_angles().y : 0.0f;
    }
    // Activation, enabling and destruction all change the structure's version.
    if (scene().structure_version() != shown_at_) list_icons();
    span_ = height;
    for (MinimapIcon* icon : shown_)
        if (icon->follow_span > 0 && t && under(&icon->object(), t)) {
            span_ = icon->follow_span;
            break;
        }
    if (placing_for_.get() != t) placing_for_ = t;
    pending_ = true;
}

void Minimap::place_icons() {
    if (!pending_) return;
    pending_ = false;
    // Icons gone since the frame are not visited (the list holds plain pointers).
    if (scene().structure_version() != shown_at_) list_icons();
    SceneObject* t = placing_for_.get();
    const float a = glm::radians(heading_);
    const float c = std::cos(a), s = std::sin(a);
    const float half = half_extent();
    const MinimapShape own_shape = shape_or_dot(target_shape);
    for (MinimapIcon* icon : shown_) {
        const Transform& tr = icon->object().transform();
        const Vec3 d = tr.position() - center_;
        // Turn the world into the map's frame when the map turns with its target.
        icon->map_position_ = Vec2(d.x * c - d.z * s, d.x * s + d.z * c) * zoom;
        icon->marks_target_ = t && under(&icon->object(), t);
        // The followed object's arrow always shows which way it faces.
        icon->map_heading_ =
            icon->rotate_with_object || icon->marks_target_ ? tr.euler_angles().y - heading_ : 0.0f;
        icon->shown_shape_ = icon->marks_target_ ? own_shape : shape_or_dot(icon->shape);
        icon->target_color_ = target_color;
        icon->target_size_ = target_size;
        const Vec2 p = icon->map_position_;
        const float far = std::max(std::abs(p.x), std::abs(p.y));
        const bool beyond = far > half;
        icon->on_edge_ = beyond && icon->keep_in_view;
        icon->off_map_ = beyond && !icon->keep_in_view;
        // Held on the edge along the line from the centre, a little inside so it shows whole.
        icon->shown_position_ = icon->on_edge_ ? p * (half * 0.92f / far) : p;
    }
}

const MinimapIcon& MinimapIcon::settled() const {
    if (Minimap* m = map_.get()) m->place_icons();
    return *this;
}

void Minimap::register_type(Registry& r) {
    r.component<Minimap>("Minimap")
        .field("target", &Minimap::target)
        .field("height", &Minimap::height)
        .field("zoom", &Minimap::zoom)
        .field("rotate_with_target", &Minimap::rotate_with_target)
        .field("target_shape", &Minimap::target_shape)
        .field("target_color", &Minimap::target_color)
        .field("target_size", &Minimap::target_size);
}

void MinimapIcon::register_type(Registry& r) {
    r.component<MinimapIcon>("MinimapIcon")
        .field("shape", &MinimapIcon::shape)
        .field("color", &MinimapIcon::color)
        .field("size", &MinimapIcon::size)
        .field("kind", &MinimapIcon::kind)
        .field("rotate_with_object", &MinimapIcon::rotate_with_object)
        .field("keep_in_view", &MinimapIcon::keep_in_view)
        .field("follow_span", &MinimapIcon::follow_span);
}

}  // namespace te
