#include "support/AllocationProbe.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Plain globals: operator new may run before any constructor and after every destructor. Atomic, because a
// fuzzing engine allocates from a thread of its own.
std::atomic<bool> watching{false};
std::atomic<std::int64_t> failAt{-1};
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> requested{0};
std::atomic<std::size_t> largestRequest{0};
// Bytes held through operator new at all times, counted in the allocator's own block sizes (exact under
// AddressSanitizer), so that blocks made before a probe and freed under it keep the count right.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> heldAtStart{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> cap{0};
std::atomic<std::size_t> largestRefusal{0};

void raiseTo(std::atomic<std::size_t>& value, std::size_t candidate) {
  std::size_t now = value.load();
  while (candidate > now && !value.compare_exchange_weak(now, candidate)) {
  }
}

void* allocate(std::size_t size) {
  if (watching) {
    const bool fail = static_cast<std::int64_t>(allocations++) == failAt;
    requested += size;
    raiseTo(largestRequest, size);
    if (fail) throw std::bad_alloc();
    if (cap != 0 && held + size > heldAtStart + cap) {
      raiseTo(largestRefusal, size);
      throw std::bad_alloc();
    }
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t block = malloc_usable_size(p);
  raiseTo(peak, held += block);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  held -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Replaced too, so that every block that reaches the delete below came from malloc (the fuzzing engine uses them).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace PelvaneTest {

AllocationProbe::AllocationProbe(std::int64_t failing, std::size_t capBytes) {
  allocations = 0;
  requested = 0;
  largestRequest = 0;
  heldAtStart = held.load();
  peak = heldAtStart.load();
  largestRefusal = 0;
  cap = capBytes;
  failAt = failing;
  watching = true;
}

AllocationProbe::~AllocationProbe() {
  watching = false;
  failAt = -1;
  cap = 0;
}

std::uint64_t AllocationProbe::count() const { return allocations; }
std::uint64_t AllocationProbe::bytes() const { return requested; }
std::size_t AllocationProbe::largest() const { return largestRequest; }
std::size_t AllocationProbe::peakHeld() const { return peak > heldAtStart ? peak - heldAtStart : 0; }
std::size_t AllocationProbe::largestRefused() const { return largestRefusal; }

}  // namespace PelvaneTest
