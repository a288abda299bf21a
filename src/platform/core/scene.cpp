/*
 * Holds the scene's objects and drives the lifecycle of their components: creation, enabling,
 * start, per-step hooks, disabling and destruction. Objects enter through one path that numbers
 * them and files them by tag and by component type, so lookups read ready lists in load order.
 * Destruction happens in two stages: flags are set and hooks run at once, while memory and raw
 * pointers go in a later purge. Hooks may call back into the scene at almost any point, so loops
 * here work on copies, indices or Refs. Version counters tell cached hook lists and outside
 * lookups when to be made again.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

namespace te {

Scene::Scene(Engine& engine) : engine_(engine) {}

Scene::~Scene() {
    // Quietly: the engine is going away, so no hooks run; routines are cleared by the engine.
    for (auto& o : objects_) {
        o->destroyed_ = true;
        for (auto& c : o->components_)
            c->destroyed_ = true;
    }
}

// Slots count up from 0 across the whole program, not per scene, so a scene's lists_ can have
// empty places for types asked for elsewhere. Only uniqueness matters, hence the relaxed order.
int scene_detail::next_type_slot() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Makes the list for a slot at its first request and returns the same one afterwards. The members
// it changes are mutable, so const lookups can come through here.
scene_detail::TypeList& Scene::listed(int slot, bool (*matches)(const Component&)) const {
    const auto at = static_cast<size_t>(slot);
    // A first request for slot 5 on an empty table makes six places, five of them null.
    if (at >= lists_.size()) lists_.resize(at + 1);
    if (!lists_[at]) {
        auto list = std::make_unique<scene_detail::TypeList>();
        list->matches = matches;
        // Whether a component belongs depends on its own type alone: each type is asked once.
        std::unordered_map<const std::type_info*, bool> belongs;
        for (auto& o : objects_) {
            if (o->destroyed_) continue;
            for (auto& c : o->components_) {
                if (c->destroyed_) continue;
                const Component& component = *c;
                auto [it, fresh] = belongs.try_emplace(&typeid(component), false);
                if (fresh) it->second = matches(component);
                if (it->second) list->items.push_back(c.get());
            }
        }
        lists_[at] = std::move(list);
        // Which lists a type belongs to is worked out again as types are next met.
        slots_of_type_.clear();
    }
    // Each list sits behind its own unique_ptr, so this reference stays good when lists_ grows for
    // another type; a ComponentRange in use relies on that.
    return *lists_[at];
}

// Adds one component to the lists already made whose type it matches. The slots are worked out
// once per concrete type and then remembered. The owner must have its order_ by now, since the
// place in each list comes from it.
void Scene::enter_lists(Component& c) {
    auto [it, fresh] = slots_of_type_.try_emplace(&typeid(c));
    if (fresh)
        for (size_t slot = 0; slot < lists_.size(); ++slot)
            if (lists_[slot] && lists_[slot]->matches(c))
                it->second.push_back(static_cast<int>(slot));
    const std::uint64_t order = c.owner_->order_;
    for (int slot : it->second) {
        std::vector<Component*>& items = lists_[static_cast<size_t>(slot)]->items;
        // Objects join in load order, so a new one's components go last; a component added
        // to an older object goes after the components of the objects before it.
        if (items.empty() || items.back()->owner_->order_ <= order) {
            items.push_back(&c);
        } else {
            // With owners of order 1, 1, 4 in the list, a new component of object 1 goes to index
            // 2, after its siblings and before object 4's.
            auto at = std::upper_bound(
                items.begin(), items.end(), order,
                [](std::uint64_t o, const Component* x) { return o < x->owner_->order_; });
            items.insert(at, &c);
        }
    }
}

void Scene::enter_lists(SceneObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i)
        if (!object.components_[i]->destroyed_) enter_lists(*object.components_[i]);
}

// The way in for every object, whether created, copied or loaded. It leaves hooks_changed and bump
// to the caller, so a batch needs them only once.
void Scene::take_in(std::shared_ptr<SceneObject> object) {
    SceneObject& o = *object;
    // Must come before enter_lists, which sorts by this number.
    o.order_ = next_order_++;
    objects_.push_back(std::move(object));
    tagged_[o.tag_].push_back(&o);
    enter_lists(o);
}

// Moves an object between tag lists. It reads object.tag_ as the old tag and doesn't write it, so
// call it before that field changes.
void Scene::retag(SceneObject& object, const std::string& tag) {
    ++tag_version_;
    if (auto old = tagged_.find(object.tag_); old != tagged_.end())
        std::erase(old->second, &object);
    std::vector<SceneObject*>& list = tagged_[tag];
    const std::uint64_t order = object.order_;
    // Keeps load order within the tag: an object of order 7 joining 2, 5, 9 lands between 5 and 9.
    list.insert(
        std::upper_bound(list.begin(), list.end(), order,
                         [](std::uint64_t o, const SceneObject* x) { return o < x->order_; }),
        &object);
}

SceneObject& Scene::create_object(std::string name, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(*this, std::move(name));
    SceneObject& ref = *o;
    take_in(std::move(o));
    if (parent) ref.set_parent(parent, false);
    hooks_changed();
    bump();
    return ref;
}

// The map's transparent comparison lets a string_view be looked up without building a string.
SceneObject* Scene::find_with_tag(std::string_view tag) const {
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (!o->destroyed_ && o->active_in_hierarchy()) return o;
    return nullptr;
}

std::vector<SceneObject*> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    const auto it = tagged_.find(tag);
    if (it == tagged_.end()) return out;
    for (SceneObject* o : it->second)
        if (!o->destroyed_ && o->active_in_hierarchy()) out.push_back(o);
    return out;
}

// Unlike the tag lookups, this goes through all objects, so its cost grows with the scene.
SceneObject* Scene::find(std::string_view name, bool include_inactive) const {
    for (auto& o : objects_)
        if (o->name_ == name && !o->destroyed_ && (include_inactive || o->active_in_hierarchy()))
            return o.get();
    return nullptr;
}

size_t Scene::live_object_count() const {
    return static_cast<size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return !o->destroyed_; }));
}

SceneObject& Scene::instantiate(const SceneObject& source) {
    return instantiate(source, source.transform().position(), source.transform().rotation());
}

SceneObject& Scene::instantiate(const SceneObject& source, const Vec3& position,
                                const Quat& rotation) {
    auto copies = copy_objects(*this, source);
    SceneObject& root = *copies.front();
    // Every copy joins before any hook runs, so a hook on one can already find the others by tag
    // or type.
    for (auto& c : copies)
        take_in(c);
    hooks_changed();
    // Placed before refresh, so on_create and on_enable see the final position and rotation.
    root.transform().set_position(position);
    root.transform().set_rotation(rotation);
    bump();
    refresh(root);
    return root;
}

void Scene::destroy(SceneObject& object, double delay) {
    if (object.destroyed_) return;
    if (delay > 0) {
        // Kept as a Ref and an absolute game time: at time 10 a delay of 2.5 falls due at 12.5. If
        // the object is destroyed earlier by other means, the entry reads empty and is dropped.
        delayed_.push_back({Ref<SceneObject>(&object), engine_.time().now() + delay});
        return;
    }
    destroy_now(object);
}

// Works in passes: gather the subtree, flag all of it, then run the components' hooks, and last
// detach the root. Merging the passes would let a hook reach a child that is about to go but still
// looks alive.
void Scene::destroy_now(SceneObject& object) {
    if (object.destroyed_) return;
    // Every Ref into the subtree reads empty before any hook runs.
    std::vector<std::shared_ptr<SceneObject>> subtree;
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed_) continue;
        // Shared ownership keeps the subtree in memory until this call returns, whatever the hooks
        // do.
        subtree.push_back(std::static_pointer_cast<SceneObject>(o->shared_from_this()));
        for (auto* ch : o->children_)
            stack.push_back(ch);
    }
    for (auto& o : subtree) {
        o->destroyed_ = true;
        o->active_in_hierarchy_ = false;
    }
    for (auto& o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            // An own reference and an index, so the loop holds up if a hook changes components_.
            auto c = o->components_[i];
            destroy_component_now(*c);
        }
    }
    // Only the top object is unlinked; those below keep their links to each other until they are
    // freed.
    if (object.parent_) std::erase(object.parent_->children_, &object);
    object.parent_ = nullptr;
    object.transform_.forget_world();  // it stands on its own now
    needs_purge_ = true;
    bump();
}

void Scene::destroy(Component& component) {
    if (component.destroyed_) return;
    destroy_component_now(component);
    needs_purge_ = true;
    bump();
}

// Ends one component. on_disable runs only if it was live and on_destroy only if on_create had
// run, so a component whose object was never active gets neither.
void Scene::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    // Set before the hooks, so a hook that destroys the same component again returns at the check
    // above.
    c.destroyed_ = true;
    life_changed();
    engine_.scheduler().stop_all(c);
    engine_.scheduler().cancel_invokes(c);
    if (c.live_) {
        c.live_ = false;
        c.on_disable();
    }
    if (c.created_) c.on_destroy();
    // A hook may have started routines on the dying component.
    engine_.scheduler().stop_all(c);
    engine_.scheduler().cancel_invokes(c);
}

// The mark goes on the root of the moment, because unloading decides by root and takes whole
// subtrees.
void Scene::keep_alive(SceneObject& object) {
    SceneObject* o = &object;
    while (o->parent_)
        o = o->parent_;
    o->keep_alive_ = true;
}

// Lists the subtree first and runs hooks afterwards, since hooks may change the children being
// walked.
void Scene::refresh(SceneObject& root) {
    // Hooks run below may activate objects, which comes back here: each depth has its lists.
    if (refresh_depth_ == refresh_scratch_.size()) refresh_scratch_.emplace_back();
    Scratch& scratch = refresh_scratch_[refresh_depth_];
    // Lets go of the objects on the way out, so nothing is held beyond the call.
    struct Depth {
        size_t& depth;
        Scratch& scratch;
        Depth(size_t& d, Scratch& s) : depth(d), scratch(s) { ++depth; }
        ~Depth() {
            scratch.order.clear();
            --depth;
        }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth(refresh_depth_, scratch);
    std::vector<Ref<SceneObject>>& order = scratch.order;
    std::vector<SceneObject*>& stack = scratch.stack;
    stack.assign(1, &root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        order.emplace_back(o);
        // Pushed in reverse so the first child is popped first: a root with children A and B,
        // where A has child A1, gives root, A, A1, B.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(*it);
    }
    for (auto& r : order) {
        SceneObject* o = r.get();
        // Empty when a hook of an earlier object destroyed this one.
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto c = o->components_[i];
            refresh(*c);
            if (o->destroyed_) break;
        }
    }
}

// Brings one component in line with its object's activation and its own enabled_ flag, calling
// hooks only on a change. While loading_ is set it does nothing, so no hook runs on a half-built
// scene.
void Scene::refresh(Component& c) {
    if (c.is_destroyed() || loading_) return;
    const bool object_active = c.owner_->active_in_hierarchy();
    if (object_active && !c.created_) {
        c.created_ = true;
        c.on_create();
        if (c.is_destroyed()) return;
    }
    // Activation is read again because on_create may have deactivated the object or disabled the
    // component.
    const bool live = c.owner_->active_in_hierarchy() && c.enabled_ && c.created_;
    if (live && !c.live_) {
        // Set before on_enable, so a refresh from inside the hook doesn't enable it twice.
        c.live_ = true;
        life_changed();
        // A component switched off and on before its start is queued twice; started_ makes the
        // second entry a no-op.
        if (!c.started_) pending_start_.emplace_back(&c);
        c.on_enable();
    } else if (!live && c.live_) {
        c.live_ = false;
        life_changed();
        c.on_disable();
    }
}

// Runs at most 16 rounds, so starts that keep activating new objects can't hold up the frame for
// good; what remains waits for the next call.
void Scene::run_pending_starts() {
    // Starts may activate further objects; those start in the same pass.
    for (int round = 0; round < 16 && !pending_start_.empty(); ++round) {
        auto batch = std::move(pending_start_);
        pending_start_.clear();
        for (auto& r : batch) {
            Component* c = r.get();
            // One that isn't live at its turn is dropped here, and refresh queues it again when it
            // next comes alive.
            if (!c || c->started_ || !c->live_) continue;
            c->started_ = true;
            life_changed();
            c->on_start();
        }
    }
}

void Scene::process_delayed_destroys(double game_time) {
    if (delayed_.empty()) return;
    // Moves entries still waiting to the front; the rest are due or have lost their object. The
    // small margin absorbs rounding: 12.5 counts as due at 12.4999995. Partition doesn't keep
    // order, so objects due together may go in any order.
    auto due = std::partition(delayed_.begin(), delayed_.end(), [&](const Delayed& d) {
        return d.at > game_time + 1e-6 && d.object;
    });
    // Copied out and erased first, because hooks run by destroy_now may add to delayed_.
    std::vector<Delayed> now(due, delayed_.end());
    delayed_.erase(due, delayed_.end());
    for (auto& d : now)
        if (SceneObject* o = d.object.get()) destroy_now(*o);
}

void Scene::take_moved(std::vector<SceneObject*>& out) {
    out.clear();
    // Trades buffers, so the caller's vector gives its room to the next list.
    out.swap(moved_);
    for (SceneObject* o : out)
        o->transform_.listed_ = false;
    std::erase_if(out, [](const SceneObject* o) { return o->destroyed_; });
}

// Frees what was destroyed. The raw pointers in the moved, type and tag lists go first and the
// owning vectors last; the other way round, the predicates would read freed memory.
void Scene::purge() {
    if (!needs_purge_) return;
    needs_purge_ = false;
    // The moved list and the type lists must not outlive what they point at.
    std::erase_if(moved_, [](const SceneObject* o) { return o->destroyed_; });
    for (auto& list : lists_)
        if (list) std::erase_if(list->items, [](const Component* c) { return c->destroyed_; });
    for (auto it = tagged_.begin(); it != tagged_.end();) {
        std::erase_if(it->second, [](const SceneObject* o) { return o->destroyed_; });
        // A tag with no objects left loses its entry.
        it = it->second.empty() ? tagged_.erase(it) : std::next(it);
    }
    for (auto& o : objects_)
        std::erase_if(o->components_, [](auto& c) { return c->destroyed_; });
    std::erase_if(objects_, [](auto& o) { return o->destroyed_; });
    hooks_changed();
}

void Scene::rebuild_hook_lists() {
    hooks_dirty_ = false;
    // A new count makes the cached live entries stale, as their positions refer to the old lists.
    ++hook_lists_made_;
    physics_hooks_.clear();
    frame_hooks_.clear();
    late_hooks_.clear();
    hook_owners_.clear();
    for (auto& o : objects_) {
        if (o->destroyed_) continue;
        for (auto& c : o->components_) {
            if (c->destroyed_ || !(c->hooks_ & hook_all)) continue;
            // One owning entry is enough even when the component stands in several hook lists.
            hook_owners_.push_back(c);
            if (c->hooks_ & hook_physics_step) physics_hooks_.push_back(c.get());
            if (c->hooks_ & hook_frame) frame_hooks_.push_back(c.get());
            if (c->hooks_ & hook_late_frame) late_hooks_.push_back(c.get());
        }
    }
}

// Calls one hook across the scene by one of two routes: a short cached list of live components, or
// the full list with a check at each. It starts on the first where that pays and falls back to the
// second once a hook changes any component's life.
void Scene::run_hook(Hook hook) {
    // The lists change only here, never during a walk: hooks may add objects (they join at
    // the next walk) or destroy, deactivate or disable others (checked at each visit).
    if (hooks_dirty_ && walking_ == 0) rebuild_hook_lists();
    const auto& list = hook == hook_physics_step ? physics_hooks_
                       : hook == hook_frame      ? frame_hooks_
                                                 : late_hooks_;
    struct Walk {
        int& depth;
        explicit Walk(int& d) : depth(d) { ++depth; }
        ~Walk() { --depth; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
    } walk(walking_);
    auto call = [hook](Component* c) {
        switch (hook) {
            case hook_physics_step:
                c->on_physics_step();
                break;
            case hook_frame:
                c->on_frame();
                break;
            default:
                c->on_late_frame();
                break;
        }
    };
    size_t from = 0;
    // This walk is already counted, so 1 means the outermost one.
    if (walking_ == 1) {
        LiveHooks& live = live_hooks_[hook == hook_physics_step ? 0 : hook == hook_frame ? 1 : 2];
        if (live.life != life_version_ || live.lists != hook_lists_made_) {
            live.entries.clear();
            for (size_t i = 0; i < list.size(); ++i) {
                Component* c = list[i];
                if (c->live_ && c->started_ && !c->destroyed_) live.entries.push_back({c, i});
            }
            live.life = life_version_;
            live.lists = hook_lists_made_;
            // With 100 in the list, 40 live gives 80 <= 100 and the short route; 60 live gives 120
            // and the full one.
            live.skips = 2 * live.entries.size() <= list.size();
        }
        if (live.skips) {
            // A walk inside a walk goes through the whole list, so these stay as they are here.
            size_t k = 0;
            for (; k < live.entries.size(); ++k) {
                // No flags are checked here: going live, stopping, starting and being destroyed
                // each bump life_version_, which ends this loop.
                call(live.entries[k].component);
                if (live.life != life_version_) break;
            }
            if (k == live.entries.size()) return;
            // With entries at 3, 10 and 50, a change during the call at 10 resumes at 11. After a
            // change in the last entry's call k still points at it, so the tail is walked for
            // components that just came alive.
            from = live.entries[k].at + 1;
        }
    }
    // Components of other sizes lie in other slabs and freed blocks are reused out of order;
    // fetching a few ahead keeps a large scene's walk about as fast per component as a small one's.
    constexpr size_t kAhead = 32;
    for (size_t i = from, n = list.size(); i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(list[i + kAhead]);
        Component* c = list[i];
        // live_ follows the object's activation and destruction as they happen, so the object
        // itself need not be read.
        if (!c->live_ || !c->started_ || c->destroyed_) continue;
        call(c);
    }
}

// Clears the scene for the next load. Roots are gathered first because destroy_now runs hooks that
// may add to objects_; a root destroyed meanwhile is still in memory, and destroy_now returns at
// once for it.
void Scene::unload_all_but_kept() {
    std::vector<SceneObject*> roots;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->parent_ && !o->keep_alive_) roots.push_back(o.get());
    for (auto* r : roots)
        destroy_now(*r);
    // Delayed destructions of kept objects stay and fall due as planned.
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [](const Delayed& d) { return !d.object; }),
                   delayed_.end());
    purge();
}

// Takes in a loaded set of objects, numbered after any kept ones. All join before the first
// refresh, so hooks can find objects later in the load order. loading_ must be off by then, or
// refresh runs no hooks.
void Scene::adopt(std::vector<std::shared_ptr<SceneObject>> staged, std::string name, int index) {
    name_ = std::move(name);
    build_index_ = index;
    std::vector<SceneObject*> roots;
    for (auto& o : staged) {
        // Read before the move below empties o.
        if (!o->parent_) roots.push_back(o.get());
        take_in(std::move(o));
    }
    hooks_changed();
    bump();
    for (auto* r : roots) {
        // A hook of an earlier root may have destroyed this one.
        if (r->destroyed_) continue;
        refresh(*r);
    }
}

}  // namespace te
