/*
 * Replaces the global operator new and delete with forms that count allocations and take memory
 * from malloc or posix_memalign, which free can release alike. Each form of new passes through one
 * of the two allocate functions, which raise the calling thread's counter; each form of delete
 * goes straight to free. When a sanitizer macro is defined the replacements are left out, the
 * counter stays at zero, and heap_counting tells callers so.
 */
#include "app/heap_count.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
// Each thread its own, so counting costs no synchronisation and the main thread's frames are
// told apart from the audio thread's work.
thread_local std::uint64_t t_allocations = 0;
}  // namespace

namespace app {
// The total only grows, so the cost of a stretch of code is the difference of two readings taken
// on the same thread.
std::uint64_t thread_heap_allocations() {
    return t_allocations;
}
}  // namespace app

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

bool app::heap_counting() {
    return false;
}

#else

bool app::heap_counting() {
    return true;
}

namespace {

void* allocate(std::size_t size) {
    // Counted once per request, before the loop, so retries add nothing and a request that fails
    // still counts.
    ++t_allocations;
    // malloc(0) may return null, which the loop would take for exhausted memory, while operator
    // new must return a non-null pointer.
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        // Read again on each round, because a handler may install another one or remove itself;
        // with none left the loop ends in bad_alloc.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocate(std::size_t size, std::align_val_t align) {
    ++t_allocations;
    if (size == 0) size = 1;
    // posix_memalign refuses alignments smaller than a pointer, so with 8-byte pointers a request
    // for 4 is raised to 8.
    const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, a, size) == 0) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// Turns every exception into null, also one thrown by a new-handler, since the nothrow forms must
// not let any out.
template <class... A>
void* allocate_nothrow(A... args) noexcept {
    try {
        return allocate(args...);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// Every form of the global operator new and delete, so none falls back to the library's own
// (which would pair a counted allocation with a foreign free, or the other way round).
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocate(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocate(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size, align);
}

// The size, alignment and nothrow arguments of the forms below go unused: free needs only the
// pointer, and accepts null.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

#endif
