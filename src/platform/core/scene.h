#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene_object.h"

namespace te {

class Engine;

// The objects of the loaded scene, plus those kept alive across scene loads. Objects keep
// their load order; lookups go through it.
class Scene {
  public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }

    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);

    // First active object with the tag, in load order; inactive objects are not found.
    SceneObject* find_with_tag(std::string_view tag) const;
    std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
    // First object with the name; only active ones unless `include_inactive`.
    SceneObject* find(std::string_view name, bool include_inactive = false) const;
    // First component of the type on an active object (enabled or not), in load order.
    template <class T>
    T* first_component(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> all_components(bool include_inactive = false) const;

    // Copies a template (and its children, with references inside it pointing at the copy) at
    // a world position and rotation. The copy is active when the template is.
    SceneObject& instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation);
    SceneObject& instantiate(const SceneObject& source);

    // Destroys at once (delay 0) or after `delay` seconds of game time. Refs read empty from the
    // moment of destruction; memory goes at the end of the frame.
    void destroy(SceneObject& object, double delay = 0);
    void destroy(Component& component);
    // The object (its root, in fact) survives scene loads.
    void keep_alive(SceneObject& object);

    // Every object in load order, destroyed ones skipped by the callers.
    const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }
    size_t live_object_count() const;

    // Bumped by structural changes (activation, parenting, components, destruction).
    std::uint64_t structure_version() const { return structure_version_; }

    // --- engine side ---
    void adopt(std::vector<std::shared_ptr<SceneObject>> staged, std::string name, int index);
    void unload_all_but_kept();
    void run_pending_starts();
    void process_delayed_destroys(double game_time);
    void purge();
    // Calls `hook` of every live, started component whose type has it, in load order of the
    // objects. The lists behind it are rebuilt after structural changes (objects or
    // components added or freed), not walked over every object each frame.
    void run_hook(Hook hook);
    void hooks_changed() { hooks_dirty_ = true; }
    void refresh(SceneObject& root);  // re-evaluate the lifecycle of a subtree
    void refresh(Component& component);
    void bump() { ++structure_version_; }
    // Placement changes for the physics world, so it looks only at what moved: a watched
    // object whose own transform is written is listed once until the list is taken. A parent
    // that moves is listed only when it is watched itself, so watch the parents too.
    void watch_placement(SceneObject& object) { object.transform_.watched_ = true; }
    bool any_moved() const { return !moved_.empty(); }
    // Hands over the listed objects (none destroyed) and starts a new list.
    void take_moved(std::vector<SceneObject*>& out);
    bool loading() const { return loading_; }
    void set_loading(bool loading) { loading_ = loading; }

  private:
    void destroy_now(SceneObject& object);
    void destroy_component_now(Component& c);
    Engine& engine_;
    std::string name_;
    int build_index_ = -1;
    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::vector<Ref<Component>> pending_start_;
    struct Delayed {
        Ref<SceneObject> object;
        double at;
    };
    std::vector<Delayed> delayed_;
    void rebuild_hook_lists();
    // Components with on_physics_step, on_frame and on_late_frame, in load order, as plain
    // pointers so a walk streams through as little memory as it can. `hook_owners_` holds each
    // of them: a component freed by a scene change during a walk stays valid until it ends.
    std::vector<Component*> physics_hooks_, frame_hooks_, late_hooks_;
    std::vector<std::shared_ptr<Component>> hook_owners_;
    bool hooks_dirty_ = true;
    int walking_ = 0;  // walks under way; the lists stay as they are meanwhile
    std::uint64_t structure_version_ = 0;
    bool loading_ = false;
    bool needs_purge_ = false;
    friend class Transform;
    std::vector<SceneObject*> moved_;
};

template <class T>
T* Scene::first_component(bool include_inactive) const {
    for (auto& o : objects_) {
        if (o->is_destroyed()) continue;
        if (!include_inactive && !o->active_in_hierarchy()) continue;
        if (auto* t = o->get_component<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::all_components(bool include_inactive) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
        if (o->is_destroyed()) continue;
        if (!include_inactive && !o->active_in_hierarchy()) continue;
        for (auto* t : o->get_components<T>())
            out.push_back(t);
    }
    return out;
}

}  // namespace te
