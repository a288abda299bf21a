// Bullet's memory, from one region of our own.
//
// Bullet compares the addresses of its broadphase tree nodes when it rebalances the tree, so
// where the heap happens to put them decides which pairs it meets first, and with that the
// last bits of every later step. A replay allocates differently from the run it replays (and
// so does any change elsewhere in the program), so with the heap's addresses the same inputs
// could end in a different state. Here every Bullet block comes from one region, in the order
// Bullet asks for them: the same calls give the same relative addresses, run after run.
#include <sys/mman.h>

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/core/log.h"
#include "platform/physics/world_impl.h"

namespace te::physics_detail {

namespace {

// Address space only: pages are taken as they are first written. A 32-bit address space
// (WebAssembly) has no room to reserve, so the region there is real memory, kept small; what
// does not fit comes from the heap.
constexpr std::size_t kRegionBytes =
    sizeof(void*) >= 8 ? std::size_t{16} << 30 : std::size_t{32} << 20;
constexpr std::size_t kHeader = 16;  // the block's size class, before what Bullet gets
constexpr std::size_t kAlign = 16;
// Classes of 16-byte steps up to 1 KiB, then powers of two.
constexpr std::size_t kSmallLimit = 1024;
constexpr int kSmallClasses = static_cast<int>(kSmallLimit / 16);
constexpr int kClasses = kSmallClasses + 40;

struct Region {
    std::mutex mutex;
    char* base = nullptr;
    std::size_t used = 0;
    void* free_list[kClasses] = {};
};

Region& region() {
    static Region r;
    return r;
}

int class_of(std::size_t bytes) {
    if (bytes <= kSmallLimit) return static_cast<int>((bytes + 15) / 16) - 1;
    int c = kSmallClasses;
    for (std::size_t size = kSmallLimit * 2; size < bytes; size *= 2)
        ++c;
    return c;
}

std::size_t class_bytes(int c) {
    if (c < kSmallClasses) return static_cast<std::size_t>(c + 1) * 16;
    return kSmallLimit << (c - kSmallClasses + 1);
}

bool in_region(const void* p) {
    const Region& r = region();
    const char* c = static_cast<const char*>(p);
    return r.base && c >= r.base && c < r.base + kRegionBytes;
}

void* allocate(std::size_t size, int alignment) {
    // Bullet never checks for null: what the region cannot serve (over-aligned blocks, Bullet's
    // own types never ask; a block past the largest class, or a full region) the heap serves,
    // at the cost of its addresses.
    const auto heap = [&] {
        const auto a = static_cast<std::size_t>(std::max(alignment, static_cast<int>(kAlign)));
        return std::aligned_alloc(a, (size + a - 1) / a * a);
    };
    if (alignment > static_cast<int>(kAlign)) return heap();
    const int c = class_of(size + kHeader);
    if (c >= kClasses) return heap();
    Region& r = region();
    std::lock_guard lock(r.mutex);
    char* block = static_cast<char*>(r.free_list[c]);
    if (block) {
        r.free_list[c] = *reinterpret_cast<void**>(block);
    } else {
        const std::size_t bytes = class_bytes(c);
        if (r.used + bytes > kRegionBytes) return heap();
        block = r.base + r.used;
        r.used += bytes;
    }
    *reinterpret_cast<std::int32_t*>(block) = c;
    return block + kHeader;
}

void release(void* p) {
    if (!p) return;
    if (!in_region(p)) {
        std::free(p);
        return;
    }
    char* block = static_cast<char*>(p) - kHeader;
    Region& r = region();
    std::lock_guard lock(r.mutex);
    const std::int32_t c = *reinterpret_cast<std::int32_t*>(block);
    *reinterpret_cast<void**>(block) = r.free_list[c];
    r.free_list[c] = block;
}

void* allocate_plain(std::size_t size) {
    return allocate(size, static_cast<int>(kAlign));
}

bool install() {
    // Once, before the first Bullet object of the process: blocks of Bullet's own allocator
    // must never reach ours.
    static const bool installed = [] {
        void* base = ::mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return false;
        region().base = static_cast<char*>(base);
        btAlignedAllocSetCustomAligned(allocate, release);
        btAlignedAllocSetCustom(allocate_plain, release);
        return true;
    }();
    return installed;
}

// At start-up, so that even Bullet objects made without a world (benchmarks) come from it.
const bool g_installed_at_start = install();

}  // namespace

OrderedBulletMemory::OrderedBulletMemory() {
    // Told here, not at start-up, where the log may not be there yet.
    static const bool told = install() || (log_warning("physics: no address space for Bullet's "
                                                       "memory; steps may differ between a run "
                                                       "and its replay"),
                                           true);
    (void)told;
}

}  // namespace te::physics_detail
