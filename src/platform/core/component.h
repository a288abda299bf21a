#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace te {

class Collider;
class Engine;
class Registry;
class Scene;
class SceneObject;
class Transform;

// What a trigger-enter or collision-begin event tells about the other side. The tag is read
// from `other_object` when the handler runs, since tags change during play.
struct ContactEvent {
    Ref<Collider> other;            // the other collider
    Ref<SceneObject> other_object;  // its scene object
    Ref<Collider> self;             // our own collider involved
};

// The per-frame hooks a component type overrides; the scene calls each hook only on the
// components that have it.
enum Hook : std::uint8_t {
    hook_physics_step = 1 << 0,
    hook_frame = 1 << 1,
    hook_late_frame = 1 << 2,
    hook_all = hook_physics_step | hook_frame | hook_late_frame,
};

// Behaviour attached to a scene object. Hooks run only while the object is active in the
// hierarchy and the component is enabled (on_create runs once the object is first active,
// whatever the enabled flag; on_destroy once, when it goes).
class Component : public Object {
  public:
    Component() = default;
    ~Component() override = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    bool is_destroyed() const final;  // inline, in scene_object.h

    SceneObject& object() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, and its object active in the hierarchy, and not destroyed.
    bool is_active_and_enabled() const;

    // Timed routines and repeating calls owned by this component.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();
    bool routine_running(RoutineId id) const;
    // Calls `fn` after `delay` seconds of game time and then every `period` seconds.
    void invoke_repeating(std::function<void()> fn, double delay, double period);
    void invoke(std::function<void()> fn, double delay);
    void cancel_invokes();
    bool is_invoking() const;

    // Registered type name ("" when the type was never registered).
    std::string type_name() const;

    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    virtual void on_physics_step() {}
    virtual void on_frame() {}
    virtual void on_late_frame() {}  // cameras and minimap, after routines
    virtual void on_trigger_enter(const ContactEvent&) {}
    virtual void on_collision_begin(const ContactEvent&) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // The hooks of `T`, read from its declarations: a type that declares none of the three
    // (itself or through a base below Component) is never visited by the frame loop.
    template <class T>
    static constexpr std::uint8_t hooks_of();
    std::uint8_t hooks() const { return hooks_; }
    // Set by whoever makes the component from its type (add_component<T>, the registry).
    void set_hooks(std::uint8_t hooks) { hooks_ = hooks; }

  private:
    friend class Scene;
    friend class SceneObject;
    // The flags first: they fill the base's tail padding beside its destroyed flag, so the
    // frame walk's checks read the line that the hook call reads anyway.
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;              // on_enable has run and on_disable has not
    std::uint8_t hooks_ = hook_all;  // unknown type: every hook is called
    SceneObject* owner_ = nullptr;   // the owning object outlives its components
};

namespace component_memory {
// Blocks of one size come from shared slabs in the order they are asked for, so the components
// of a scene built in order lie in that order and the frame walk reads memory as it lies.
// Freed blocks are reused for components of the same size; slabs stay until the program
// ends. Sanitizer builds take every block from the plain heap, which then checks each one.
void* take(std::size_t bytes, std::size_t align);
void give_back(void* p, std::size_t bytes, std::size_t align) noexcept;
}  // namespace component_memory

template <class T>
struct ComponentAllocator {
    using value_type = T;
    ComponentAllocator() = default;
    template <class U>
    ComponentAllocator(const ComponentAllocator<U>&) noexcept {
    }  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) {
        return static_cast<T*>(component_memory::take(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        component_memory::give_back(p, n * sizeof(T), alignof(T));
    }
    template <class U>
    bool operator==(const ComponentAllocator<U>&) const noexcept {
        return true;
    }
};

// Makes a component of type T with its type's hooks, as every component must be made.
template <class T, class... Args>
std::shared_ptr<T> make_component(Args&&... args) {
    auto c = std::allocate_shared<T>(ComponentAllocator<T>{}, std::forward<Args>(args)...);
    c->set_hooks(Component::hooks_of<T>());
    return c;
}

template <class T>
constexpr std::uint8_t Component::hooks_of() {
    std::uint8_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::on_physics_step), void (Component::*)()>)
        hooks |= hook_physics_step;
    if constexpr (!std::is_same_v<decltype(&T::on_frame), void (Component::*)()>)
        hooks |= hook_frame;
    if constexpr (!std::is_same_v<decltype(&T::on_late_frame), void (Component::*)()>)
        hooks |= hook_late_frame;
    return hooks;
}

namespace cast_detail {
// What a cast from Component to one type gives for one concrete type: the same for every
// object of that type, so worked out once (the cast compares type names all the way up).
struct Known {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;  // from the Component part to the wanted part
    bool is = false;
};
inline std::size_t slot_of(const std::type_info* type, std::size_t slots) {
    const auto bits = reinterpret_cast<std::uintptr_t>(type);
    return static_cast<std::size_t>((bits >> 4) ^ (bits >> 9)) & (slots - 1);
}
}  // namespace cast_detail

// dynamic_cast<T*>(c), answered from what the casts of each concrete type gave before. Per
// thread, so engines on several threads never share a table.
template <class T>
T* component_cast(Component* c) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        constexpr std::size_t kSlots = 16;
        thread_local cast_detail::Known known[kSlots];
        const std::type_info* type = &typeid(*c);
        cast_detail::Known& k = known[cast_detail::slot_of(type, kSlots)];
        if (k.type != type) {
            T* t = dynamic_cast<T*>(c);
            k.type = type;
            k.is = t != nullptr;
            k.offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : 0;
            return t;
        }
        if (!k.is) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(c);  // known to be one
        else
            return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + k.offset);
    }
}
template <class T>
const T* component_cast(const Component* c) {
    return component_cast<const T>(const_cast<Component*>(c));
}

}  // namespace te

// Asked on every lookup: defined beside the scene object it reads.
#include "platform/core/scene_object.h"  // IWYU pragma: export
