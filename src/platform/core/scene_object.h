#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

class Component;
class Engine;
class Scene;
class SceneObject;

// Placement of a scene object: local position, rotation and scale relative to the parent.
class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& object() const { return owner_; }

    Vec3 position() const;
    void set_position(const Vec3& world);
    Quat rotation() const;
    void set_rotation(const Quat& world);
    Vec3 euler_angles() const;  // world, degrees in [0, 360)
    void set_euler_angles(const Vec3& world_degrees);
    void set_position_and_rotation(const Vec3& world, const Quat& rotation);

    const Vec3& local_position() const { return local_position_; }
    void set_local_position(const Vec3& p);
    const Quat& local_rotation() const { return local_rotation_; }
    void set_local_rotation(const Quat& q);
    Vec3 local_euler_angles() const;
    void set_local_euler_angles(const Vec3& degrees);
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_scale(const Vec3& s);
    Vec3 lossy_scale() const;

    Vec3 forward() const;
    Vec3 up() const;
    Vec3 right() const;

    Mat4 local_to_world() const;
    Mat4 world_to_local() const;
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    Vec3 transform_direction(const Vec3& local) const;

    // Turns by Euler angles (degrees) about the object's own axes (self) or the world axes.
    enum class Space { self, world };
    void rotate(const Vec3& euler_degrees, Space space = Space::self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::self);
    // Turns about an axis through a world point.
    void rotate_around(const Vec3& point, const Vec3& axis, float degrees);
    void translate(const Vec3& delta, Space space = Space::self);
    void look_at(const Vec3& world_target, const Vec3& up = kUp);

    // Grows whenever this placement or a parent's changes (writing the very same values is no
    // change); the physics world compares it.
    std::uint64_t world_stamp() const;

  private:
    friend class SceneObject;
    friend class Scene;
    void touch();
    // Drops the world placement kept for this object and every object under it.
    void forget_world() const;
    SceneObject& owner_;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    std::uint64_t stamp_ = 0;
    // The world matrix and rotation, worked out when first asked for after a write here or
    // above, by the very expressions that would work them out afresh. A kept child implies a
    // kept parent, so forgetting stops at an object that keeps nothing.
    mutable Mat4 world_matrix_{1.0f};
    mutable Mat4 world_inverse_{1.0f};  // kept only beside a kept world matrix
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable bool matrix_kept_ = false;
    mutable bool inverse_kept_ = false;
    mutable bool rotation_kept_ = false;
    bool watched_ = false;  // a write lists the object in the scene's moved list
    bool listed_ = false;   // in that list now
};

class SceneObject final : public Object {
  public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Scene& scene() const { return scene_; }
    Engine& engine() const;
    std::uint64_t id() const { return id_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer);

    bool active_self() const { return active_self_; }
    // Active itself and every parent, and not destroyed; kept up to date, not walked.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool keep_alive() const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // Keeps the world placement by default, like a drag in an editor.
    void set_parent(SceneObject* parent, bool keep_world = true);
    bool is_descendant_of(const SceneObject& ancestor) const;

    template <class T, class... Args>
    T& add_component(Args&&... args);
    Component& add_component(std::shared_ptr<Component> component);

    template <class T>
    T* get_component() const;
    template <class T>
    std::vector<T*> get_components() const;
    // This object, then its descendants depth-first. Inactive descendants count only when
    // `include_inactive` is set.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <class T>
    T* get_component_in_parent() const;

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  private:
    friend class Scene;
    friend class Transform;
    Scene& scene_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    void update_active_in_hierarchy();  // this object and its subtree, from the parent
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool keep_alive_ = false;
    std::uint64_t order_ = 0;  // place in the scene's load order; 0 until among its objects
    Transform transform_{*this};
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace te

#include "platform/core/component.h"

namespace te {

inline bool Component::is_destroyed() const {
    return destroyed_ || !owner_ || owner_->is_destroyed();
}

template <class T, class... Args>
T& SceneObject::add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = make_component<T>(std::forward<Args>(args)...);
    T& ref = *c;
    add_component(std::shared_ptr<Component>(std::move(c)));
    return ref;
}

template <class T>
T* SceneObject::get_component() const {
    for (auto& c : components_)
        if (!c->is_destroyed())
            if (auto* t = component_cast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_components() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->is_destroyed())
            if (auto* t = component_cast<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    if (destroyed_) return nullptr;
    if (include_inactive || active_in_hierarchy())
        if (auto* t = get_component<T>()) return t;
    for (auto* child : children_) {
        if (!include_inactive && !child->active_self()) continue;
        if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::get_component_in_parent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (auto* t = o->get_component<T>()) return t;
    return nullptr;
}

}  // namespace te
