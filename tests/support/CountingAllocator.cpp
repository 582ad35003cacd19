// The replaced global operator new and delete. Every form goes through malloc and free, so a
// block from any of them may be released by any other.
#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace sightline::support {
namespace {
std::atomic<bool> counting{false};
std::atomic<std::uint64_t> allocations{0};

void note() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

// Out of line, so the compiler never pairs a new-expression with the free() below.
[[gnu::noinline]] void* allocate(std::size_t size) {
  note();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* allocateAligned(std::size_t size, std::align_val_t align) {
  note();
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}
}  // namespace

std::uint64_t allocationCount() {
  return allocations.load(std::memory_order_relaxed);
}

void setCountingAllocations(bool on) {
  counting.store(on, std::memory_order_relaxed);
}

CountedAllocations::CountedAllocations()
    : start_(allocationCount()), wasCounting_(counting.exchange(true, std::memory_order_relaxed)) {}

CountedAllocations::~CountedAllocations() {
  counting.store(wasCounting_, std::memory_order_relaxed);
}

void* countedMalloc(std::size_t size) {
  note();
  return std::malloc(size ? size : 1);
}

void countedFree(void* p) noexcept {
  std::free(p);
}

}  // namespace sightline::support

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer hands out some blocks with its own operator new before ours can take over; they
// come back here and reach free(). That pairing is deliberate in these programs.
extern "C" const char* __asan_default_options() {
  return "alloc_dealloc_mismatch=0";
}
#endif

using sightline::support::allocate;
using sightline::support::allocateAligned;
using sightline::support::release;

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return allocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocateAligned(n, a);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t /*n*/) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t /*n*/) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t /*a*/) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t /*a*/) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t /*n*/, std::align_val_t /*a*/) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t /*n*/, std::align_val_t /*a*/) noexcept {
  release(p);
}
