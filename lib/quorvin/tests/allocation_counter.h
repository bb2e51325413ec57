// Counts the allocations made through operator new by the test program.
#ifndef QUORVIN_TESTS_ALLOCATION_COUNTER_H_
#define QUORVIN_TESTS_ALLOCATION_COUNTER_H_

#include <cstddef>

namespace quorvin_test {

/// Number of calls to the global operator new since the program started.
size_t AllocationCount();

}  // namespace quorvin_test

#endif  // QUORVIN_TESTS_ALLOCATION_COUNTER_H_
