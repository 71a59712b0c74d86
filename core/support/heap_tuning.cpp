#include "support/heap_tuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "vocabulary/memory_account.h"

namespace korvane {

namespace {

// Freed memory at the top of a heap is kept up to this size: enough for the
// buffers and zlib states of a few members, small against the engine's
// other memory.
constexpr int kKeptFreeBytes = 4 << 20;
// Blocks from this size up come from the system directly and go back to it
// when freed, so that a large part held for a moment never stays behind.
constexpr int kDirectBlockBytes = static_cast<int>(kLargeBlockBytes);

}  // namespace

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  // Setting either value also fixes glibc's otherwise sliding thresholds.
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  mallopt(M_MMAP_THRESHOLD, kDirectBlockBytes);
#endif
}

void give_back_freed_memory(std::uint64_t peak_bytes) {
#if defined(__GLIBC__)
  // Releases the free pages inside every arena, not only at their tops.
  if (peak_bytes > static_cast<std::uint64_t>(kKeptFreeBytes)) malloc_trim(0);
#else
  (void)peak_bytes;
#endif
}

}  // namespace korvane
