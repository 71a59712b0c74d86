#include "support/heap_tuning.h"

#include <gtest/gtest.h>

#include "testing/heap_pages.h"

#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {
namespace {

// Kept in a volatile so that the compiler cannot drop an allocation that
// is freed unused.
[[maybe_unused]] void* volatile held = nullptr;

// With its default sliding threshold, glibc serves a block from the heap
// once a larger block from the system has been freed; with the settings, a
// block of a few megabytes that the heap has no free room for comes from
// the system and goes back to it. The blocks are larger than all the free
// room that earlier work in this process left in the heap, which serves a
// block that fits there whatever the settings.
TEST(HeapTuning, LargeBlocksComeFromTheSystem) {
  if (!testing::heap_pages_are_measurable()) GTEST_SKIP() << "only glibc's allocator has these settings";
#if defined(__GLIBC__)
  keep_freed_memory_for_reuse();
  const std::size_t block = mallinfo2().fordblks + (std::size_t{2} << 20);
  held = std::malloc(block + (std::size_t{6} << 20));
  std::free(held);
  const std::size_t system_blocks = mallinfo2().hblks;
  held = std::malloc(block);
  EXPECT_EQ(mallinfo2().hblks, system_blocks + 1);
  std::free(held);
#endif
}

// After a large task the free pages inside the heap go back, even where
// the heap cannot shrink from its top; after a small one nothing is done.
TEST(HeapTuning, FreedMemoryGoesBackAfterALargeTaskOnly) {
  if (!testing::heap_pages_are_measurable()) GTEST_SKIP() << "only glibc's allocator is measured";
  constexpr std::size_t kRegion = std::size_t{64} << 20;
  keep_freed_memory_for_reuse();
  const testing::FreedHeapRegion region(kRegion);
  const std::size_t freed = testing::resident_bytes();
  give_back_freed_memory(std::size_t{1} << 20);
  EXPECT_GT(testing::resident_bytes(), freed - kRegion / 8) << "a small task trimmed the heap";
  give_back_freed_memory(kRegion);
  EXPECT_LT(testing::resident_bytes(), freed - kRegion / 2);
}

}  // namespace
}  // namespace korvane
