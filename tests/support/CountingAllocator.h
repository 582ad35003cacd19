// Counts heap allocations, for tests and benchmarks that prove a steady frame leaves the heap
// alone. A program that links this library has its global operator new replaced by a counting
// one; it counts only while counting is on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sightline::support {

// Allocations made while counting was on, since the program started.
std::uint64_t allocationCount();
void setCountingAllocations(bool on);

// Counts the allocations made during its life.
class CountedAllocations {
 public:
  CountedAllocations();
  ~CountedAllocations();
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;

  std::uint64_t count() const { return allocationCount() - start_; }

 private:
  std::uint64_t start_;
  bool wasCounting_;
};

// One counted allocation and its release, for the hooks of other allocators (a physics
// library's aligned allocator): they count with everything else.
void* countedMalloc(std::size_t size);
void countedFree(void* p) noexcept;

}  // namespace sightline::support
