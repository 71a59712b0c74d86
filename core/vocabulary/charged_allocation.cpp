// The program's global operator new and delete, replaced so that what one
// workbook allocates is charged to its account (memory_account.h). Without
// a current account they behave as the standard ones.
//
// A static library member is linked only when something needs a symbol it
// defines; korvane_core makes every program that links it ask for
// korvane_charged_allocation below, so this replacement is always the
// program's, in the tool, the application, tests and fuzz targets alike.
//
// Not in a build with AddressSanitizer: its own operators are what let it
// report a delete that does not match its new (memory_account.h).
#include <new>

#include "vocabulary/memory_account.h"
#include "vocabulary/sanitizers.h"

#if !KORVANE_ADDRESS_SANITIZER

extern "C" {
// Named by the link options of korvane_core; see above.
extern const int korvane_charged_allocation;
const int korvane_charged_allocation = 1;
}

namespace {

void* allocate(std::size_t size, std::size_t alignment) noexcept {
  return korvane::charged_block(size, alignment, /*new_handler=*/true);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  if (void* const block = allocate(size, alignment)) return block;
  throw std::bad_alloc();
}

void release(void* block) noexcept { korvane::free_charged_block(block); }

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}

// Every delete credits what the block costs, as its new charged, whatever
// size the caller names.
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }

#endif
