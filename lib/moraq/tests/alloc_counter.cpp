/*
 * Replaces the global operator new and delete with malloc and free, and counts the calls of new
 * between StartCounting and StopCounting.
 */
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
bool gCounting = false;
long gAllocations = 0;
}  // namespace

namespace testing_alloc {

void StartCounting() {
  gAllocations = 0;
  gCounting = true;
}

long StopCounting() {
  gCounting = false;
  return gAllocations;
}

}  // namespace testing_alloc

void* operator new(std::size_t size) {
  if (gCounting) ++gAllocations;
  // malloc(0) may return null without having failed.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }
