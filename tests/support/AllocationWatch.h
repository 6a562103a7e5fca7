#pragma once

#include <cstddef>

namespace PelvaneTest {

// Watches the memory an executable takes through the global operator new, which AllocationWatch.cpp replaces:
// link that unit only into the executables that want the watch. While a watch lives, a request that would take
// the bytes held above its cap is refused with std::bad_alloc, so that a reader asking for gigabytes fails at
// once instead of taking the machine's memory. One watch at a time.
class AllocationWatch {
 public:
  explicit AllocationWatch(std::size_t capBytes);
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // The most bytes held at once since the watch began, beyond those held when it began.
  std::size_t peak() const;
  // The largest request refused so far, 0 when none was.
  std::size_t largestRefused() const;
  std::size_t cap() const;
};

}  // namespace PelvaneTest
