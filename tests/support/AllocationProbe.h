#pragma once

#include <cstddef>
#include <cstdint>

namespace PelvaneTest {

// Watches the plain operator new of the whole test program while it lives: counts what is asked for, follows
// the bytes held, and can make one allocation fail, or every request beyond a cap, with std::bad_alloc. Linked
// only into the programs that use it, since it replaces the global operator new of their program. One probe at
// a time.
class AllocationProbe {
 public:
  // failing: the index (from 0) of the allocation that throws; none when negative. capBytes: when not 0, a
  // request that would take the bytes held more than capBytes above those held now throws, so that a reader
  // asking for gigabytes fails at once instead of taking the machine's memory.
  explicit AllocationProbe(std::int64_t failing = -1, std::size_t capBytes = 0);
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Allocations and bytes asked for since the probe was made; the failing one included.
  std::uint64_t count() const;
  std::uint64_t bytes() const;
  // The largest single request.
  std::size_t largest() const;
  // The most bytes held at once since the probe was made, beyond those held then.
  std::size_t peakHeld() const;
  // The largest request refused at the cap; 0 when none was.
  std::size_t largestRefused() const;
};

}  // namespace PelvaneTest
