// Accounts, the thread's current one, and the charged blocks that operator
// new and the C libraries' allocators share.
//
// A charged block is a malloc block 8 bytes longer than asked for, whose
// last 8 usable bytes (malloc_usable_size) hold the tag of the account it
// was charged to, 0 for none. The tag sits past every byte the caller may
// use, whatever the alignment, and costs no lookup when the block is freed.
#include "vocabulary/memory_account.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vocabulary/sanitizers.h"

namespace korvane {

namespace {

// Constant-initialised and trivially destroyed, so reading it costs one
// thread-relative load and no guard.
thread_local MemoryAccount* current_account = nullptr;

constexpr std::size_t kTagBytes = sizeof(std::uint64_t);
constexpr std::uint64_t kNoAccount = 0;

// A new account's tag: the splitmix64 finaliser of a process-wide count,
// a bijection, so no two accounts share a tag.
std::uint64_t next_account_tag() noexcept {
  static std::atomic<std::uint64_t> accounts_made{0};
  for (;;) {
    std::uint64_t tag = accounts_made.fetch_add(1, std::memory_order_relaxed) + 1;
    tag = (tag ^ (tag >> 30)) * 0xbf58476d1ce4e5b9u;
    tag = (tag ^ (tag >> 27)) * 0x94d049bb133111ebu;
    tag ^= tag >> 31;
    if (tag != kNoAccount) return tag;
  }
}

// What a block costs the heap: the bytes it can hold and the word before
// it that the C library keeps its size in. Small blocks are most of some
// holders (tree nodes of 40 bytes), so the word counts.
std::size_t block_cost(std::size_t usable) noexcept { return usable + sizeof(std::size_t); }

void write_tag(void* block, std::size_t usable, std::uint64_t tag) noexcept {
  std::memcpy(static_cast<char*>(block) + usable - kTagBytes, &tag, kTagBytes);
}

std::uint64_t read_tag(const void* block, std::size_t usable) noexcept {
  std::uint64_t tag;
  std::memcpy(&tag, static_cast<const char*>(block) + usable - kTagBytes, kTagBytes);
  return tag;
}

// A block of `size` bytes aligned to `alignment` (0: malloc's own), or
// nullptr when the system has none, after the new handler gave up when
// `new_handler` asks for it.
void* system_block(std::size_t size, std::size_t alignment, bool new_handler) noexcept {
  for (;;) {
    void* block = nullptr;
    if (alignment == 0) {
      block = std::malloc(size);
    } else if (posix_memalign(&block, std::max(alignment, sizeof(void*)), size) != 0) {
      block = nullptr;
    }
    if (block || !new_handler) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) return nullptr;
    try {
      handler();
    } catch (...) {  // a handler throws std::bad_alloc to give up
      return nullptr;
    }
  }
}

// The C library maps a large block on its own only when its heap has no
// free room for it. After a workbook that left much room there, the next
// one's large blocks come from the heap, and freeing one there keeps its
// pages: a string that grows by doubling would then hold every size it
// passed through. So the pages inside a large block are handed back before
// it is freed; the allocator writes only at the block's two ends, which
// stay. A sanitizer's allocator keeps freed blocks aside for a while: their
// pages are left to it.
void release_pages_inside(void* block, std::size_t usable) noexcept {
  if (kSanitizerAllocator || usable < kLargeBlockBytes) return;
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + 2 * sizeof(void*) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + usable - sizeof(void*)) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

// The process-wide refusal of fail_nth_allocation_of_process: off unless a
// test sets it, and then one relaxed load on every allocation.
std::atomic<bool> process_refusal_armed{false};
std::atomic<std::uint64_t> allocations_before_refusal{0};  // allocations still to let through
std::atomic<std::uint64_t> refused_allocations{0};

// Counts one allocation against the switch; true for the one it refuses,
// which also switches it off.
bool refuse_this_allocation() noexcept {
  const std::uint64_t left = allocations_before_refusal.fetch_sub(1);
  if (left != 0) return false;
  process_refusal_armed.store(false);
  refused_allocations.fetch_add(1);
  return true;
}

}  // namespace

void fail_nth_allocation_of_process(std::uint64_t n) noexcept {
  process_refusal_armed.store(false);
  if (n == 0) return;
  allocations_before_refusal.store(n - 1);
  process_refusal_armed.store(true);
}

std::uint64_t allocations_refused_on_purpose() noexcept { return refused_allocations.load(); }

MemoryAccount::MemoryAccount(std::uint64_t ceiling)
    : ceiling_(static_cast<std::int64_t>(std::min<std::uint64_t>(ceiling, INT64_MAX))), tag_(next_account_tag()) {}

MemoryAccount* current_memory_account() noexcept { return current_account; }

ChargedScope::ChargedScope(MemoryAccount& account) noexcept : previous_(current_account) {
  current_account = &account;
}

ChargedScope::~ChargedScope() { current_account = previous_; }

UnchargedScope::UnchargedScope() noexcept : previous_(current_account) { current_account = nullptr; }

UnchargedScope::~UnchargedScope() { current_account = previous_; }

void* charged_block(std::size_t size, std::size_t alignment, bool new_handler) noexcept {
  MemoryAccount* const account = current_account;
  if (size > SIZE_MAX - kTagBytes) return nullptr;
  if (process_refusal_armed.load(std::memory_order_relaxed) && refuse_this_allocation()) return nullptr;
  const std::size_t with_tag = std::max<std::size_t>(size, 1) + kTagBytes;
  // A request that alone passes what is left is refused before the system
  // is asked for it.
  if (account && !account->fits(with_tag)) return nullptr;
  void* const block = system_block(with_tag, alignment, new_handler);
  if (!block) return nullptr;
  const std::size_t usable = malloc_usable_size(block);
  if (account && !account->charge(block_cost(usable))) {
    std::free(block);
    return nullptr;
  }
  write_tag(block, usable, account ? account->tag() : kNoAccount);
  return block;
}

void free_charged_block(void* block) noexcept {
  if (!block) return;
  const std::size_t usable = malloc_usable_size(block);
  if (MemoryAccount* const account = current_account) {
    if (read_tag(block, usable) == account->tag()) account->credit(block_cost(usable));
  }
  release_pages_inside(block, usable);
  std::free(block);
}

void* recharged_block(void* block, std::size_t size) noexcept {
  void* const moved = charged_block(size, 0, false);
  if (!moved || !block) return moved;
  // The old block's usable bytes hold all that its owner put there (and
  // its tag, which lands past what the new block's owner may read).
  std::memcpy(moved, block, std::min(malloc_usable_size(block), size));
  free_charged_block(block);
  return moved;
}

namespace {
std::atomic<std::uint64_t> failing_workbook_charge{0};
std::atomic<std::uint64_t> refused_on_purpose{0};
}  // namespace

// The refused charge is not counted, so the switch goes off: it would
// refuse every charge after it otherwise.
bool MemoryAccount::refuse_on_purpose() noexcept {
  failing_charge_ = 0;
  refused_on_purpose.fetch_add(1);
  return false;
}

void fail_nth_charge_of_workbook_accounts(std::uint64_t n) noexcept { failing_workbook_charge.store(n); }

std::uint64_t failing_charge_of_workbook_accounts() noexcept { return failing_workbook_charge.load(); }

std::uint64_t charges_refused_on_purpose() noexcept { return refused_on_purpose.load(); }

}  // namespace korvane
