#pragma once
#include <cstdint>

namespace te {
// One seeded generator for the process, so a run can be replayed.
void random_seed(std::uint64_t seed);
// A whole number in [min, max) (max excluded); min when the range is empty.
int random_range(int min, int max);
// A number in [min, max].
float random_range(float min, float max);
}  // namespace te
