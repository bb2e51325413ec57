// Replaces the global operator new and delete with counting versions. Kept in
// its own unit so that the compiler never sees both sides of an allocation.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
size_t gAllocations = 0;  // the tests are single-threaded
}  // namespace

void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quorvin_test {
size_t AllocationCount() { return gAllocations; }
}  // namespace quorvin_test
