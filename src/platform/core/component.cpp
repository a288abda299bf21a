/*
 * Gives components their memory and passes their calls on to the object, scene and engine they
 * belong to. Small blocks come from slabs shared by the whole process and return to a free list
 * for their size; larger or more strictly aligned ones go to the heap. Routines and timed calls
 * reach the engine's scheduler through the owner, so they need a component that is already on an
 * object.
 */
#include "platform/core/component.h"

#include <array>
#include <mutex>
#include <new>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace te {

namespace component_memory {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;  // the heap's own alignment, enough for every usual type
constexpr std::size_t kLargest = 512;
constexpr std::size_t kSlab = std::size_t{64} * 1024;
// Sizes round up to 16, 32 and so on to 512, numbered 1 to 32; entry 0 stays unused because
// pooled() turns down zero bytes.
constexpr std::size_t kClasses = kLargest / kGrain + 1;

struct Pool {
    std::mutex mutex;
    std::array<void*, kClasses> free{};  // freed blocks of each size, linked through themselves
    std::array<char*, kClasses> next{}, end{};
};

Pool& pool() {
    // Never destroyed: components may go after static destruction has begun.
    static Pool* p = new Pool;
    return *p;
}

bool pooled(std::size_t bytes, std::size_t align) {
    return kPooled && bytes > 0 && bytes <= kLargest && align <= kGrain;
}

}  // namespace

void* take(std::size_t bytes, std::size_t align) {
    if (!pooled(bytes, align)) return ::operator new (bytes, std::align_val_t{align});
    // A request for 40 bytes gives class 3, so the block taken is 48 bytes long.
    const std::size_t cls = (bytes + kGrain - 1) / kGrain;
    const std::size_t size = cls * kGrain;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (void* block = p.free[cls]) {
        // A free block holds the address of the next one in its own first bytes; the smallest
        // size, 16, has room for that.
        p.free[cls] = *static_cast<void**>(block);
        return block;
    }
    // A tail too short for another block is left behind: 48-byte blocks fill 65520 of a slab's
    // 65536 bytes. Both pointers start null, so the first request of a class arrives here with 0
    // bytes left and gets a slab.
    if (static_cast<std::size_t>(p.end[cls] - p.next[cls]) < size) {
        p.next[cls] = static_cast<char*>(::operator new(kSlab));
        p.end[cls] = p.next[cls] + kSlab;
    }
    void* block = p.next[cls];
    p.next[cls] += size;
    return block;
}

void give_back(void* block, std::size_t bytes, std::size_t align) noexcept {
    if (!block) return;
    if (!pooled(bytes, align)) {
        ::operator delete (block, std::align_val_t{align});
        return;
    }
    // The caller must pass the size and alignment it gave to take(); other values could put the
    // block on the wrong list or free it by the wrong route.
    const std::size_t cls = (bytes + kGrain - 1) / kGrain;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    *static_cast<void**>(block) = p.free[cls];
    p.free[cls] = block;
}

}  // namespace component_memory

Transform& Component::transform() const {
    return owner_->transform();
}
Scene& Component::scene() const {
    return owner_->scene();
}
Engine& Component::engine() const {
    return owner_->engine();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without an owner there is no scene to tell, so just the flag changes.
    if (owner_ && !is_destroyed()) {
        scene().bump();
        scene().refresh(*this);
    }
}

bool Component::is_active_and_enabled() const {
    return enabled_ && !is_destroyed() && owner_->active_in_hierarchy();
}

RoutineId Component::start_routine(Routine routine) {
    return engine().scheduler().start(*this, std::move(routine));
}
void Component::stop_routine(RoutineId id) {
    engine().scheduler().stop(id);
}
void Component::stop_all_routines() {
    engine().scheduler().stop_all(*this);
}
bool Component::routine_running(RoutineId id) const {
    return engine().scheduler().running(id);
}

void Component::invoke_repeating(std::function<void()> fn, double delay, double period) {
    engine().scheduler().invoke(*this, std::move(fn), delay, period);
}
void Component::invoke(std::function<void()> fn, double delay) {
    engine().scheduler().invoke(*this, std::move(fn), delay, 0);
}
void Component::cancel_invokes() {
    engine().scheduler().cancel_invokes(*this);
}
bool Component::is_invoking() const {
    return engine().scheduler().has_invokes(*this);
}

std::string Component::type_name() const {
    // A component on no object has no engine, and so no table to be named by.
    const TypeInfo* t = owner_ ? engine().registry().type_of(*this) : nullptr;
    return t ? t->name : std::string();
}

}  // namespace te
