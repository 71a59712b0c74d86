#include "testing/heap_pages.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vocabulary/sanitizers.h"

namespace korvane::testing {

namespace {

constexpr std::size_t kSmallBlock = 4096;

}  // namespace

bool heap_pages_are_measurable() {
#if defined(__GLIBC__)
  return !kSanitizerAllocator;
#else
  return false;
#endif
}

std::size_t resident_bytes() {
  std::FILE* const statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

FreedHeapRegion::FreedHeapRegion(std::size_t bytes) {
  // Blocks come from the heap's top one after the other: the last one is
  // held, above all the others.
  std::vector<void*> blocks(bytes / kSmallBlock + 1);
  for (void*& block : blocks) {
    block = std::malloc(kSmallBlock);
    if (block) std::memset(block, 1, kSmallBlock);
  }
  held_ = blocks.back();
  blocks.pop_back();
  for (void* block : blocks) std::free(block);
}

FreedHeapRegion::~FreedHeapRegion() { std::free(held_); }

}  // namespace korvane::testing
