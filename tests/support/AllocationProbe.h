#pragma once

#include <cstddef>
#include <cstdint>

namespace PelvaneTest {

// Watches the plain operator new of the whole test program while it lives: counts what is asked for and can
// make one allocation fail with std::bad_alloc. Linked only into the tests that use it, since it replaces
// the global operator new of their program. One probe at a time.
class AllocationProbe {
 public:
  // failing: the index (from 0) of the allocation that throws; none when negative.
  explicit AllocationProbe(std::int64_t failing = -1);
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Allocations and bytes asked for since the probe was made; the failing one included.
  std::uint64_t count() const;
  std::uint64_t bytes() const;
  // The largest single request.
  std::size_t largest() const;
};

}  // namespace PelvaneTest
