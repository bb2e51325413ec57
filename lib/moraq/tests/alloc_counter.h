// Counts calls of the global operator new, which this test binary replaces.
#ifndef MORAQ_TESTS_ALLOC_COUNTER_H_
#define MORAQ_TESTS_ALLOC_COUNTER_H_

namespace testing_alloc {

void StartCounting();
/// Stops counting and returns the allocations since StartCounting.
long StopCounting();

template <class F>
long CountAllocations(F&& f) {
  StartCounting();
  f();
  return StopCounting();
}

}  // namespace testing_alloc

#endif  // MORAQ_TESTS_ALLOC_COUNTER_H_
