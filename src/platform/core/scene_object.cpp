/*
 * Keeps the tree of scene objects and works out world placement from the local position, rotation
 * and scale each transform holds. World setters convert into the parent's space and pass through
 * write(), and only a changed value goes on to touch(), which gives the transform a new stamp and
 * lists a watched object with the scene. World matrices are worked out on demand, up through the
 * parents, and kept. The object half changes its own fields and links first, then tells the scene
 * through bump() and refresh().
 */
#include "platform/core/scene_object.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace te {

namespace {
// Starts at 1 because an untouched transform holds stamp 0, so the first write already raises it.
std::atomic<std::uint64_t> g_stamp{1};
std::atomic<std::uint64_t> g_object_id{1};

// Writes a placement field. Code that sets the same value every frame (a pose held, an angle
// eased to where it already is) leaves the object unmoved, so what follows its placement (the
// physics, kept matrices) has nothing to do; the bits are compared, so 0 over -0 is a write.
template <class T>
bool write(T& field, const T& value) {
    if (same_bits(field, value)) return false;
    field = value;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- Transform

void Transform::touch() {
    // One counter serves every transform, so a new stamp is above all earlier ones. Relaxed order
    // is enough: only the number matters, no other data is published with it.
    stamp_ = g_stamp.fetch_add(1, std::memory_order_relaxed);
    forget_world();
    // listed_ keeps an object written several times from entering the list twice.
    if (watched_ && !listed_ && !owner_.destroyed_) {
        listed_ = true;
        owner_.scene_.moved_.push_back(&owner_);
    }
}

// The highest stamp on the way to the root. With 5 here and 9 on the parent the result is 9; a
// write to either then takes a number above 9, so the result grows.
std::uint64_t Transform::world_stamp() const {
    std::uint64_t s = stamp_;
    for (const SceneObject* p = owner_.parent(); p; p = p->parent())
        s = std::max(s, p->transform().stamp_);
    return s;
}

void Transform::forget_world() const {
    if (!matrix_kept_ && !rotation_kept_) return;
    matrix_kept_ = false;
    inverse_kept_ = false;
    rotation_kept_ = false;
    for (const SceneObject* child : owner_.children_)
        child->transform_.forget_world();
}

Mat4 Transform::local_to_world() const {
    if (matrix_kept_) return world_matrix_;
    // Scale acts first, then rotation, then translation, and the parent's matrix goes on the left.
    // Local x = 1 under an unrotated parent at x = 10 with scale 2 lands at 12.
    Mat4 m = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
             glm::scale(Mat4(1.0f), local_scale_);
    if (const SceneObject* p = owner_.parent()) m = p->transform().local_to_world() * m;
    world_matrix_ = m;
    matrix_kept_ = true;
    return m;
}

Mat4 Transform::world_to_local() const {
    // Placing a child by its world position asks for its parent's inverse every time.
    if (inverse_kept_ && matrix_kept_) return world_inverse_;
    // local_to_world() also marks the matrix as kept, which the test above needs before it trusts
    // the inverse.
    world_inverse_ = glm::inverse(local_to_world());
    inverse_kept_ = true;
    return world_inverse_;
}

Vec3 Transform::position() const {
    // Goes through the parent's matrix alone, so asking for a position does not build this
    // object's own.
    if (const SceneObject* p = owner_.parent())
        return p->transform().transform_point(local_position_);
    return local_position_;
}

void Transform::set_position(const Vec3& world) {
    const SceneObject* p = owner_.parent();
    // What is compared is the converted local value, so rounding in the parent's inverse can make
    // an equal world position count as a move.
    if (write(local_position_, p ? p->transform().inverse_transform_point(world) : world)) touch();
}

Quat Transform::rotation() const {
    const SceneObject* p = owner_.parent();
    if (!p) return local_rotation_;
    if (rotation_kept_) return world_rotation_;
    world_rotation_ = glm::normalize(p->transform().rotation() * local_rotation_);
    rotation_kept_ = true;
    return world_rotation_;
}

void Transform::set_rotation(const Quat& world) {
    const SceneObject* p = owner_.parent();
    // Solves world = parent * local for local. With the parent turned 90 degrees about an axis and
    // 120 wanted about the same axis, 30 is stored.
    if (write(local_rotation_, p ? glm::normalize(glm::inverse(p->transform().rotation()) * world)
                                 : glm::normalize(world)))
        touch();
}

Vec3 Transform::euler_angles() const {
    return quat_to_euler(rotation());
}
void Transform::set_euler_angles(const Vec3& d) {
    set_rotation(euler_to_quat(d));
}

void Transform::set_position_and_rotation(const Vec3& world, const Quat& rotation) {
    // Both calls convert through the parent alone, so neither depends on what the other writes.
    set_position(world);
    set_rotation(rotation);
}

void Transform::set_local_position(const Vec3& p) {
    if (write(local_position_, p)) touch();
}
void Transform::set_local_rotation(const Quat& q) {
    if (write(local_rotation_, glm::normalize(q))) touch();
}
Vec3 Transform::local_euler_angles() const {
    return quat_to_euler(local_rotation_);
}
void Transform::set_local_euler_angles(const Vec3& d) {
    set_local_rotation(euler_to_quat(d));
}
void Transform::set_local_scale(const Vec3& s) {
    if (write(local_scale_, s)) touch();
}

Vec3 Transform::lossy_scale() const {
    Vec3 s = local_scale_;
    // Multiplies axis by axis and ignores rotation, so it is only approximate when a turned child
    // sits under an uneven scale.
    for (const SceneObject* p = owner_.parent(); p; p = p->parent())
        s *= p->transform().local_scale_;
    return s;
}

Vec3 Transform::forward() const {
    return rotation() * kForward;
}
Vec3 Transform::up() const {
    return rotation() * kUp;
}
Vec3 Transform::right() const {
    return rotation() * kRight;
}

Vec3 Transform::transform_point(const Vec3& local) const {
    return Vec3(local_to_world() * Vec4(local, 1.0f));
}
Vec3 Transform::inverse_transform_point(const Vec3& world) const {
    return Vec3(world_to_local() * Vec4(world, 1.0f));
}
Vec3 Transform::transform_direction(const Vec3& local) const {
    // Rotation only: the length of the vector survives, whatever the scales are.
    return rotation() * local;
}

void Transform::rotate(const Vec3& euler_degrees, Space space) {
    const Quat q = euler_to_quat(euler_degrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::self)
        set_local_rotation(local_rotation_ * q);
    else
        set_rotation(q * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    const Quat q = angle_axis(degrees, axis);
    if (space == Space::self)
        set_local_rotation(local_rotation_ * q);
    else
        set_rotation(q * rotation());
}

void Transform::rotate_around(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat q = angle_axis(degrees, axis);
    // Swings the offset from the point, then turns the object by the same amount. Half a turn
    // about Y through the origin takes (2, 0, 0) to (-2, 0, 0).
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void Transform::translate(const Vec3& delta, Space space) {
    if (space == Space::self)
        set_position(position() + transform_direction(delta));
    else
        set_position(position() + delta);
}

void Transform::look_at(const Vec3& world_target, const Vec3& up) {
    set_rotation(look_rotation(world_target - position(), up));
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(scene), id_(g_object_id.fetch_add(1)), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

Engine& SceneObject::engine() const {
    return scene_.engine();
}

void SceneObject::set_tag(std::string tag) {
    if (tag == tag_) return;
    if (order_) scene_.retag(*this, tag);  // among the scene's objects: its tag list changes
    // Assigned last, so retag() runs while the object still carries its old tag.
    tag_ = std::move(tag);
}

void SceneObject::set_layer(int layer) {
    // Out of range values are pulled in: 40 becomes 31, and is no change if the layer is 31
    // already.
    const int clamped = std::clamp(layer, 0, 31);
    if (clamped == layer_) return;
    layer_ = clamped;
    scene_.bump();  // what is looked up by layer (casts remembered by the physics) looks again
}

void SceneObject::update_active_in_hierarchy() {
    // Reads the parent's stored flag, so the parent must be up to date first; the recursion goes
    // downwards for that reason.
    const bool active = active_self_ && !destroyed_ && (!parent_ || parent_->active_in_hierarchy_);
    active_in_hierarchy_ = active;
    for (SceneObject* child : children_)
        child->update_active_in_hierarchy();
}

bool SceneObject::keep_alive() const {
    const SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    // Only the root's flag counts; one set on a child has no effect while it has a parent.
    return o->keep_alive_;
}

void SceneObject::set_active(bool active) {
    if (active_self_ == active || destroyed_) return;
    active_self_ = active;
    // The subtree's flags must be right before refresh() sees them.
    update_active_in_hierarchy();
    scene_.bump();
    scene_.refresh(*this);
}

bool SceneObject::is_descendant_of(const SceneObject& ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world) {
    if (parent == parent_ || parent == this || destroyed_) return;
    if (parent && parent->is_descendant_of(*this)) return;  // would make a cycle
    // Read before the links change, since all three depend on the old parent.
    const Vec3 pos = transform_.position();
    const Quat rot = transform_.rotation();
    const Vec3 scale = transform_.lossy_scale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    transform_.forget_world();  // what it kept was worked out under the old parent
    if (parent_) parent_->children_.push_back(this);
    update_active_in_hierarchy();
    if (keep_world) {
        transform_.set_position(pos);
        transform_.set_rotation(rot);
        const Vec3 ps = parent_ ? parent_->transform().lossy_scale() : Vec3(1);
        // Divides the new parent's scale out: 6 under a parent of 2 becomes 3. An axis where the
        // parent has 0 keeps the old world value.
        transform_.set_local_scale(Vec3(ps.x != 0 ? scale.x / ps.x : scale.x,
                                        ps.y != 0 ? scale.y / ps.y : scale.y,
                                        ps.z != 0 ? scale.z / ps.z : scale.z));
    }
    // Needed even if no field was written: the new parents may carry lower stamps than the old
    // ones, and a fresh stamp keeps world_stamp() growing.
    transform_.touch();
    scene_.bump();
    scene_.refresh(*this);
}

Component& SceneObject::add_component(std::shared_ptr<Component> component) {
    Component& added = *component;
    // Set first, because a component without an owner counts as destroyed. The pointer passed in
    // must not be null.
    added.owner_ = this;
    components_.push_back(std::move(component));
    if (order_) scene_.enter_lists(added);
    scene_.hooks_changed();
    scene_.bump();
    if (!scene_.loading()) scene_.refresh(added);
    return added;
}

}  // namespace te
