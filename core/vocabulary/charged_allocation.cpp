// The program's global operator new and delete, replaced so that what one
// workbook allocates is charged to its account (memory_account.h). Without
// a current account they behave as the standard ones.
//
// A static library member is linked only when something needs a symbol it
// defines; korvane_core makes every program that links it ask for
// korvane_charged_allocation below, so this replacement is always the
// program's, in the tool, the application, tests and fuzz targets alike.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "vocabulary/memory_account.h"

extern "C" {
// Named by the link options of korvane_core; see above.
extern const int korvane_charged_allocation;
const int korvane_charged_allocation = 1;
}

namespace korvane {

namespace {

// Constant-initialised and trivially destroyed, so reading it costs one
// thread-relative load and no guard.
thread_local MemoryAccount* current_account = nullptr;

// What a block costs the heap: the bytes it can hold and the word before
// it that the C library keeps its size in. Small blocks are most of some
// holders (tree nodes of 40 bytes), so the word counts.
std::size_t block_cost(void* block) noexcept { return malloc_usable_size(block) + sizeof(std::size_t); }

// Charges a new block to the current account, or frees it and answers
// false when the account has no room for it.
bool charge_block(MemoryAccount* account, void* block) noexcept {
  if (account->charge(block_cost(block))) return true;
  std::free(block);
  return false;
}

// A block of `size` bytes aligned to `alignment` (0: malloc's own), or
// nullptr when the system has none. Retries through the new handler as the
// standard operators do.
void* system_block(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0) size = 1;
  for (;;) {
    void* block = nullptr;
    if (alignment == 0) {
      block = std::malloc(size);
    } else if (posix_memalign(&block, std::max(alignment, sizeof(void*)), size) != 0) {
      block = nullptr;
    }
    if (block) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) return nullptr;
    try {
      handler();
    } catch (...) {  // a handler throws std::bad_alloc to give up
      return nullptr;
    }
  }
}

// The block for an operator new, charged to the current account if there
// is one; nullptr when the system or the account refuses it.
void* allocate(std::size_t size, std::size_t alignment) noexcept {
  MemoryAccount* const account = current_account;
  // A request that alone passes what is left is refused before the system
  // is asked for it.
  if (account && !account->fits(size)) return nullptr;
  void* const block = system_block(size, alignment);
  if (!block || !account) return block;
  return charge_block(account, block) ? block : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  if (void* const block = allocate(size, alignment)) return block;
  throw std::bad_alloc();
}

void release(void* block) noexcept {
  if (!block) return;
  if (MemoryAccount* const account = current_account) account->credit(block_cost(block));
  std::free(block);
}

}  // namespace

MemoryAccount* current_memory_account() noexcept { return current_account; }

ChargedScope::ChargedScope(MemoryAccount& account) noexcept : previous_(current_account) {
  current_account = &account;
}

namespace {
std::atomic<std::uint64_t> last_ended_scope_charges{0};
}  // namespace

ChargedScope::~ChargedScope() {
  if (current_account) last_ended_scope_charges.store(current_account->charges(), std::memory_order_relaxed);
  current_account = previous_;
}

std::uint64_t charges_of_last_ended_scope() noexcept { return last_ended_scope_charges.load(); }

UnchargedScope::UnchargedScope() noexcept : previous_(current_account) { current_account = nullptr; }

UnchargedScope::~UnchargedScope() { current_account = previous_; }

namespace {
std::atomic<std::uint64_t> failing_workbook_charge{0};
}  // namespace

void fail_nth_charge_of_workbook_accounts(std::uint64_t n) noexcept { failing_workbook_charge.store(n); }

std::uint64_t failing_charge_of_workbook_accounts() noexcept { return failing_workbook_charge.load(); }

}  // namespace korvane

using korvane::allocate;
using korvane::allocate_or_throw;
using korvane::release;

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
