#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/scene_object.h"

namespace te {

class Camera;
class Engine;

// Which components of a type a walk over the scene's list of them yields.
enum class Listed : std::uint8_t {
    all,        // every one not destroyed, on active objects or not
    on_active,  // on objects active in the hierarchy
    live,       // on active objects, and enabled
};

namespace scene_detail {
// A small number per component type asked for, so a scene finds its list without hashing.
int next_type_slot();
template <class T>
int type_slot() {
    static const int slot = next_type_slot();
    return slot;
}
struct TypeList {
    bool (*matches)(const Component&);
    std::vector<Component*> items;  // in load order; destroyed ones until the end of the frame
};
inline bool yields(const Component& c, Listed which) {
    if (c.is_destroyed()) return false;
    if (which == Listed::all) return true;
    return c.object().active_in_hierarchy() && (which == Listed::on_active || c.enabled());
}
}  // namespace scene_detail

// The components of one type in a scene, in load order of their objects, as the scene keeps
// them: reading it searches nothing. It walks by position, so a walk may go on while hooks
// add or destroy components (those added may or may not be met; destroyed ones are skipped).
template <class T>
class ComponentRange {
  public:
    struct sentinel {};
    class iterator {
      public:
        T* operator*() const {
            // A type beside Component (an interface a component implements) needs the cast
            // that finds it; the list holds only components that have it.
            if constexpr (std::is_base_of_v<Component, T>)
                return static_cast<T*>((*items_)[i_]);
            else
                return component_cast<T>((*items_)[i_]);
        }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator!=(sentinel) const { return i_ < items_->size(); }
        bool operator==(sentinel s) const { return !(*this != s); }

      private:
        friend class ComponentRange;
        iterator(const std::vector<Component*>* items, Listed which)
            : items_(items), which_(which) {
            skip();
        }
        void skip() {
            while (i_ < items_->size() && !scene_detail::yields(*(*items_)[i_], which_))
                ++i_;
        }
        const std::vector<Component*>* items_;
        size_t i_ = 0;
        Listed which_;
    };
    ComponentRange(const std::vector<Component*>& items, Listed which)
        : items_(&items), which_(which) {}
    iterator begin() const { return iterator(items_, which_); }
    sentinel end() const { return {}; }
    T* first() const {
        iterator it = begin();
        return it != end() ? *it : nullptr;
    }
    bool empty() const { return first() == nullptr; }
    // A copy, for a caller that sorts or keeps them.
    operator std::vector<T*>() const {  // NOLINT(google-explicit-constructor)
        std::vector<T*> out;
        for (T* t : *this)
            out.push_back(t);
        return out;
    }
    size_t size() const {  // counts them
        size_t n = 0;
        for (iterator it = begin(); it != end(); ++it)
            ++n;
        return n;
    }

  private:
    const std::vector<Component*>* items_;
    Listed which_;
};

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
    // Every component of the type (or derived from it), from the list the scene keeps for
    // that type: made at the first request, then kept as components are added and destroyed.
    // For whatever a frame needs every one of; no search, no copy.
    template <class T>
    ComponentRange<T> components(Listed which = Listed::on_active) const {
        return ComponentRange<T>(listed(scene_detail::type_slot<T>(), &is_a<T>).items, which);
    }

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
    // Bumped whenever an object among the scene's changes its tag.
    std::uint64_t tag_version() const { return tag_version_; }
    // Camera::main's last answer and the versions it was found at: it holds while neither
    // changes (a camera destroyed, disabled or moved in the load order changes the structure).
    struct CameraMemo {
        std::uint64_t structure = ~std::uint64_t{0};
        std::uint64_t tags = ~std::uint64_t{0};
        Camera* camera = nullptr;
    };
    CameraMemo& camera_memo() const { return camera_memo_; }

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
    template <class T>
    static bool is_a(const Component& c) {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
    scene_detail::TypeList& listed(int slot, bool (*matches)(const Component&)) const;
    // A component joins the lists of its types once its object is among the scene's objects.
    void enter_lists(SceneObject& object);
    void enter_lists(Component& component);
    void take_in(std::shared_ptr<SceneObject> object);
    void retag(SceneObject& object, const std::string& tag);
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
    // Most of a large scene's components wait inactive (other levels' parts). A walk goes
    // through those of its list that were live and started when it began, made again after any
    // component came alive, went, started or was destroyed; one that happens during the walk
    // sends the rest of it through the whole list, each looked at as it is reached. Where the
    // live ones are more than half the list (a menu's short lists), that costs more than it
    // skips, and the walk goes through the whole list.
    struct LiveHooks {
        struct Entry {
            Component* component;
            std::size_t at;  // in the whole list
        };
        std::vector<Entry> entries;
        std::uint64_t life = ~std::uint64_t{0};
        std::uint64_t lists = ~std::uint64_t{0};
        bool skips = false;  // entries leave out at least half of the list
    };
    std::array<LiveHooks, 3> live_hooks_;
    std::uint64_t life_version_ = 0;  // bumped when a component's live, started or destroyed
    std::uint64_t hook_lists_made_ = 0;
    void life_changed() { ++life_version_; }
    std::uint64_t structure_version_ = 0;
    std::uint64_t tag_version_ = 0;
    mutable CameraMemo camera_memo_;
    bool loading_ = false;
    bool needs_purge_ = false;
    friend class Transform;
    friend class SceneObject;
    std::vector<SceneObject*> moved_;
    // Lists a refresh of a subtree fills, kept for their room; one pair per depth of refreshes
    // inside refreshes. A deque, so a deeper one added never moves those in use.
    struct Scratch {
        std::vector<Ref<SceneObject>> order;
        std::vector<SceneObject*> stack;
    };
    std::deque<Scratch> refresh_scratch_;
    size_t refresh_depth_ = 0;
    // The lists by type slot, and for each concrete type met the slots it belongs to.
    mutable std::vector<std::unique_ptr<scene_detail::TypeList>> lists_;
    mutable std::unordered_map<const std::type_info*, std::vector<int>> slots_of_type_;
    // The objects of each tag in load order (destroyed ones until the purge), so a lookup by
    // tag reads only those.
    std::map<std::string, std::vector<SceneObject*>, std::less<>> tagged_;
    std::uint64_t next_order_ = 1;
};

// What a search found (or that it found nothing), kept until the target reads empty or the
// scene's structure changes: activation, parenting, components added, enabled or destroyed
// all count, so the kept answer is the one the search would give again.
template <class T>
class KeptLookup {
  public:
    // `search()` gives the answer afresh when the kept one may be stale.
    template <class Search>
    T* get(const Scene& scene, Search&& search) {
        const std::uint64_t version = scene.structure_version();
        if (version == version_) {
            if (T* t = found_.get()) return t;
            if (missing_) return nullptr;
        }
        T* t = search();
        found_ = Ref<T>(t);
        missing_ = t == nullptr;
        version_ = version;
        return t;
    }
    void forget() { version_ = ~std::uint64_t{0}; }

  private:
    Ref<T> found_;
    bool missing_ = false;
    std::uint64_t version_ = ~std::uint64_t{0};
};

template <class T>
T* Scene::first_component(bool include_inactive) const {
    return components<T>(include_inactive ? Listed::all : Listed::on_active).first();
}

template <class T>
std::vector<T*> Scene::all_components(bool include_inactive) const {
    return components<T>(include_inactive ? Listed::all : Listed::on_active);
}

}  // namespace te
