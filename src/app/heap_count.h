#pragma once
// Counts the heap allocations of each thread, for `--stats`: the program that links
// heap_count.cpp gets an operator new that counts, over the C library's malloc.
#include <cstdint>

namespace app {

// Allocations made so far by the calling thread through operator new.
std::uint64_t thread_heap_allocations();
// False in sanitizer builds, which keep their own operator new.
bool heap_counting();

}  // namespace app
