#include "support/heap_tuning.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Sanitizers bring their own allocator, which has none of these settings.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVANE_OWN_ALLOCATOR 1
#endif
#endif

namespace korvane {
namespace {

// Kept in a volatile so that the compiler cannot drop an allocation that
// is freed unused.
[[maybe_unused]] void* volatile held = nullptr;

// With its default sliding threshold, glibc serves a block from the heap
// once a larger block from the system has been freed; with the settings, a
// block of a few megabytes always comes from the system and goes back to it.
TEST(HeapTuning, LargeBlocksComeFromTheSystem) {
#if !defined(__GLIBC__) || defined(KORVANE_OWN_ALLOCATOR)
  GTEST_SKIP() << "only glibc's allocator has these settings";
#else
  keep_freed_memory_for_reuse();
  held = std::malloc(std::size_t{8} << 20);
  std::free(held);
  const std::size_t system_blocks = mallinfo2().hblks;
  held = std::malloc(std::size_t{2} << 20);
  EXPECT_EQ(mallinfo2().hblks, system_blocks + 1);
  std::free(held);
#endif
}

}  // namespace
}  // namespace korvane
