/*
 * Draws numbers from one process-wide generator behind a mutex; the same seed and the same order
 * of calls give the same numbers.
 */
#include "platform/core/random.h"

#include <mutex>
#include <random>

namespace te {
namespace {
std::mutex g_mutex;
std::mt19937_64& generator() {
    static std::mt19937_64 g(20261222);
    return g;
}
}  // namespace

void random_seed(std::uint64_t seed) {
    std::lock_guard lock(g_mutex);
    generator().seed(seed);
}

int random_range(int min, int max) {
    // An empty range returns before drawing, so it leaves the sequence where it was.
    if (max <= min) return min;
    std::lock_guard lock(g_mutex);
    return std::uniform_int_distribution<int>(min, max - 1)(generator());
}

float random_range(float min, float max) {
    if (max <= min) return min;
    std::lock_guard lock(g_mutex);
    return std::uniform_real_distribution<float>(min, max)(generator());
}
}  // namespace te
