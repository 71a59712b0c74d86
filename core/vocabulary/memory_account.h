// The heap memory that one workbook holds, counted by construction: while
// an account is this thread's current one, every block allocated on that
// thread is charged to it, so no holder has to remember to count itself.
// That is every block of the global operator new (charged_allocation.cpp)
// and every block of the C libraries that take an allocator: zlib's
// inflate and deflate streams (support/zip/zlib_memory.h) and ICU
// (support/icu_memory.cpp, which hands ICU its allocator before ICU is
// used). A block costs what it takes from the heap: the bytes it can hold
// and the word before it that the C library keeps its size in.
//
// An allocation that would take the account past its ceiling fails as the
// system's would: operator new throws std::bad_alloc (or returns nullptr
// from the nothrow forms), a C library's allocator returns nullptr and the
// code that called the library throws std::bad_alloc; the engine turns
// that into Error::ResourceLimit "memory".
//
// Each block remembers the account it was charged to (a tag in its spare
// tail, never a pointer), and freeing it credits that account only while
// it is the thread's current one. A block freed on another thread, or
// after its account's scope, stays charged to its account: that errs on the
// safe side, and an account that may be gone is never touched. A block
// allocated while no account was current, or while another one was,
// credits nothing when it is freed.
//
// Not charged: blocks that a C library takes from malloc itself (the C
// library's own buffers: a directory stream, a FILE), and, in a build with
// AddressSanitizer, the blocks of operator new (operator_new_is_charged
// below), so that the sanitizer keeps reporting a delete that does not
// match its new.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vocabulary/sanitizers.h"

namespace korvane {

// Whether this build replaces the global operator new and delete: not
// under AddressSanitizer, whose own operators report a new[] freed by a
// plain delete.
inline constexpr bool operator_new_is_charged = !kAddressSanitizer;

// From this size up a block is large: the programs have the C library map
// it on its own (support/heap_tuning.h), and its pages go back to the
// system when it is freed, wherever it came from (free_charged_block).
inline constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;

class MemoryAccount {
 public:
  explicit MemoryAccount(std::uint64_t ceiling);
  MemoryAccount(const MemoryAccount&) = delete;
  MemoryAccount& operator=(const MemoryAccount&) = delete;

  // Charges `bytes`, or returns false and charges nothing when they would
  // take what is held past the ceiling.
  bool charge(std::size_t bytes) noexcept {
    if (!fits(bytes)) return false;
    if (charges_ + 1 == failing_charge_) return refuse_on_purpose();
    used_ += static_cast<std::int64_t>(bytes);
    if (used_ > peak_) peak_ = used_;
    ++charges_;
    return true;
  }
  // Whether `bytes` more would stay within the ceiling.
  bool fits(std::size_t bytes) const noexcept {
    return bytes <= static_cast<std::uint64_t>(INT64_MAX) && static_cast<std::int64_t>(bytes) <= ceiling_ - used_;
  }
  // Gives back bytes charged before.
  void credit(std::size_t bytes) noexcept { used_ -= static_cast<std::int64_t>(bytes); }

  // What is charged now: never below zero, since only blocks charged to
  // this account credit it.
  std::int64_t used() const noexcept { return used_; }
  // The most that was charged at once.
  std::int64_t peak() const noexcept { return peak_; }
  // How many charges were made: the allocations while it was current.
  std::uint64_t charges() const noexcept { return charges_; }
  std::uint64_t ceiling() const noexcept { return static_cast<std::uint64_t>(ceiling_); }
  // The tag that the blocks charged to this account carry: unique to the
  // account for the life of the process, never 0, and spread over all 64
  // bits so that the bytes of a block that carries no tag hardly ever
  // match it.
  std::uint64_t tag() const noexcept { return tag_; }

  // For tests that fail every allocation in turn: the `n`th charge from
  // now (1: the next one) is refused as if it passed the ceiling, and so
  // is nothing else; 0 switches this off.
  void fail_charge(std::uint64_t n) noexcept { failing_charge_ = n == 0 ? 0 : charges_ + n; }

 private:
  bool refuse_on_purpose() noexcept;

  // Used by the one thread whose current account it is, so plain counters
  // suffice.
  std::int64_t ceiling_;
  std::int64_t used_ = 0;
  std::int64_t peak_ = 0;
  std::uint64_t charges_ = 0;
  std::uint64_t failing_charge_ = 0;  // the value of charges_ + 1 that is refused
  std::uint64_t tag_;
};

// For tests: every account that the engine makes for a workbook from now
// on refuses its `n`th charge (counting from 1); 0 switches this off.
// Accounts made directly are not affected.
void fail_nth_charge_of_workbook_accounts(std::uint64_t n) noexcept;
// The `n` set above, 0 when none is set.
std::uint64_t failing_charge_of_workbook_accounts() noexcept;
// For tests: how many charges fail_charge has refused in this process, so
// that a test can tell when the `n`th charge was never asked for.
std::uint64_t charges_refused_on_purpose() noexcept;

// For tests of a whole program: the `n`th allocation of operator new or of
// the C libraries' charged allocators in this process from now on
// (counting from 1, on any thread, charged or not) is refused as the system
// would refuse it, and so is nothing else; 0 switches this off. Reaches
// what no workbook account sees: argument handling, the run's set-up, its
// reports and its printing.
void fail_nth_allocation_of_process(std::uint64_t n) noexcept;
// How many allocations the switch above has refused in this process.
std::uint64_t allocations_refused_on_purpose() noexcept;

// The account that this thread's allocations are charged to, if any.
MemoryAccount* current_memory_account() noexcept;

// Makes `account` this thread's current account for as long as the scope
// lives, then restores the one before. One account is current on one
// thread at a time.
class ChargedScope {
 public:
  explicit ChargedScope(MemoryAccount& account) noexcept;
  ~ChargedScope();
  ChargedScope(const ChargedScope&) = delete;
  ChargedScope& operator=(const ChargedScope&) = delete;

 private:
  MemoryAccount* previous_;
};

// Makes no account current for as long as the scope lives, then restores
// the one before: for code that a workbook's handling calls back into but
// that is not the workbook's own work (a front end's event sink), so that
// its memory is never charged to, nor refused by, the workbook.
class UnchargedScope {
 public:
  UnchargedScope() noexcept;
  ~UnchargedScope();
  UnchargedScope(const UnchargedScope&) = delete;
  UnchargedScope& operator=(const UnchargedScope&) = delete;

 private:
  MemoryAccount* previous_;
};

// Charged blocks, for the global operator new and for the allocators that
// C libraries take. A block of at least `size` bytes aligned to `alignment`
// (0: malloc's own; else a power of two), charged to the current account
// if there is one; nullptr when the account or the system refuses it.
// `new_handler`: retry through std::get_new_handler() when the system
// refuses, as operator new does. Free it with free_charged_block.
void* charged_block(std::size_t size, std::size_t alignment, bool new_handler) noexcept;
// Frees a block of charged_block (or nullptr), crediting the current
// account when the block was charged to it; a large block's pages go back
// to the system first.
void free_charged_block(void* block) noexcept;
// realloc for charged blocks: a block of `size` bytes that holds the first
// bytes of `block` (nullptr: a new block), which is freed; nullptr, with
// `block` left as it was, when a new block is refused.
void* recharged_block(void* block, std::size_t size) noexcept;

}  // namespace korvane
