#include "support/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
// Plain globals: operator new may run before any constructor and after every destructor.
bool watching = false;
std::int64_t failAt = -1;
std::uint64_t allocations = 0;
std::uint64_t requested = 0;
std::size_t largestRequest = 0;

void* allocate(std::size_t size) {
  if (watching) {
    const bool fail = static_cast<std::int64_t>(allocations) == failAt;
    ++allocations;
    requested += size;
    if (size > largestRequest) largestRequest = size;
    if (fail) throw std::bad_alloc();
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace PelvaneTest {

AllocationProbe::AllocationProbe(std::int64_t failing) {
  allocations = 0;
  requested = 0;
  largestRequest = 0;
  failAt = failing;
  watching = true;
}

AllocationProbe::~AllocationProbe() {
  watching = false;
  failAt = -1;
}

std::uint64_t AllocationProbe::count() const { return allocations; }
std::uint64_t AllocationProbe::bytes() const { return requested; }
std::size_t AllocationProbe::largest() const { return largestRequest; }

}  // namespace PelvaneTest
