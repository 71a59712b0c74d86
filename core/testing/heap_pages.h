// What the C library's heap holds in memory, for tests of how freed memory
// goes back to the system. Meaningful only with glibc's own allocator,
// which sanitizer builds replace (heap_pages_are_measurable).
#pragma once

#include <cstddef>
#include <vector>

namespace korvane::testing {

// Whether this build allocates with glibc's allocator, whose free pages the
// tests below can see.
bool heap_pages_are_measurable();

// The bytes of this process that are in memory now.
std::size_t resident_bytes();

// Leaves `bytes` of free, touched memory inside the heap, below a small
// block that stays held: the heap cannot give it back by shrinking from
// its top, as after a workbook of many small blocks whose report was
// allocated last. The held block is freed with this object.
class FreedHeapRegion {
 public:
  explicit FreedHeapRegion(std::size_t bytes);
  ~FreedHeapRegion();
  FreedHeapRegion(const FreedHeapRegion&) = delete;
  FreedHeapRegion& operator=(const FreedHeapRegion&) = delete;

 private:
  void* held_ = nullptr;
};

}  // namespace korvane::testing
