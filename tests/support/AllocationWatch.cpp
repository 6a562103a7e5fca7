/*
 * Replaces the program's global operator new and delete with versions that count the bytes held,
 * and refuses requests that a live watch's cap does not allow. The counting runs for the whole
 * program, watch or not, so a block made before a watch and freed under it is still subtracted
 * correctly. A watch takes the current count as its base, and its results are relative to that
 * base.
 */
#include "support/AllocationWatch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Bytes held through operator new, counted by the allocator's own block sizes so that the count is exact
// under AddressSanitizer as well. Atomic: a fuzzing engine may allocate from a thread of its own.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peakHeld{0};
std::atomic<std::size_t> baseHeld{0};
std::atomic<std::size_t> capBytes{0};  // 0: no watch
std::atomic<std::size_t> refusedBytes{0};

void* allocate(std::size_t size) {
  const std::size_t cap = capBytes.load(std::memory_order_relaxed);
  // With a base of 1000, a cap of 500 and 1200 bytes held, a request for 300 passes and one for
  // 301 is refused. Freeing blocks older than the watch makes room for more.
  if (cap != 0 && held.load(std::memory_order_relaxed) + size > cap + baseHeld.load(std::memory_order_relaxed)) {
    if (size > refusedBytes.load(std::memory_order_relaxed)) refusedBytes.store(size, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  // malloc may return null for zero bytes, which would look like a failure here, so one byte is
  // asked for.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t blockSize = malloc_usable_size(block);
  const std::size_t now = held.fetch_add(blockSize, std::memory_order_relaxed) + blockSize;
  if (now > peakHeld.load(std::memory_order_relaxed)) peakHeld.store(now, std::memory_order_relaxed);
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  // The block size must be read before the block is freed.
  held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// A refusal at the cap becomes null here, but still counts in largestRefused.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace PelvaneTest {

AllocationWatch::AllocationWatch(std::size_t cap) {
  const std::size_t now = held.load(std::memory_order_relaxed);
  baseHeld.store(now, std::memory_order_relaxed);
  peakHeld.store(now, std::memory_order_relaxed);
  refusedBytes.store(0, std::memory_order_relaxed);
  // Set last, since a nonzero cap turns the check on and the check needs the new base. A cap of 0
  // refuses nothing.
  capBytes.store(cap, std::memory_order_relaxed);
}

AllocationWatch::~AllocationWatch() { capBytes.store(0, std::memory_order_relaxed); }

std::size_t AllocationWatch::peak() const {
  const std::size_t top = peakHeld.load(std::memory_order_relaxed);
  const std::size_t base = baseHeld.load(std::memory_order_relaxed);
  return top > base ? top - base : 0;
}

std::size_t AllocationWatch::largestRefused() const { return refusedBytes.load(std::memory_order_relaxed); }

std::size_t AllocationWatch::cap() const { return capBytes.load(std::memory_order_relaxed); }

}  // namespace PelvaneTest
