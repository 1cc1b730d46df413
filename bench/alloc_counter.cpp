/*
 * Adds one to a per-thread counter on each call of an allocating C function, then forwards the
 * call to glibc. The operator new forms reach the counter through those same functions and never
 * touch it themselves, so one new counts once. Frees leave the figure unchanged, and two readings
 * can be compared only if they come from the same thread.
 */
#include "bench/alloc_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Every heap allocation of the process goes through here: the C allocator's entry points
// are replaced (forwarding to glibc's own), so that allocations made by C libraries
// (Bullet's aligned allocator, libcurl) count as well as operator new, which uses them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
// A plain integer with a constant start value: using it inside malloc runs no constructor, and
// needs no lock because each thread has its own.
thread_local uint64_t tAllocations = 0;
}  // namespace

namespace Terrace::Bench {
uint64_t ThreadAllocations() { return tAllocations; }
}  // namespace Terrace::Bench

extern "C" {
void* malloc(std::size_t size) {
  ++tAllocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  ++tAllocations;
  return __libc_calloc(count, size);
}
// Counts as one allocation even when the block is resized in place.
void* realloc(void* p, std::size_t size) {
  ++tAllocations;
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  ++tAllocations;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  ++tAllocations;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  ++tAllocations;
  void* p = __libc_memalign(alignment, size);
  // Failure is reported by the return value, and *out keeps its old value.
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {

// A size of 0 becomes 1: malloc(0) may return null, which would be taken for exhausted memory here
// and throw.
void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  const auto alignment = static_cast<std::size_t>(align);
  if (void* p = memalign(alignment, size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// All the delete forms can end in free(), because glibc's free also accepts blocks from memalign;
// size and alignment are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
