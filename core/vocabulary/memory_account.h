// The heap memory that one workbook holds, counted by construction: while
// an account is this thread's current one, every allocation through the
// global operator new is charged to it and every operator delete credits
// it, so no holder has to remember to count itself. An allocation that
// would take the account past its ceiling fails as the system's would,
// with std::bad_alloc (or nullptr from the nothrow forms), which the engine
// turns into Error::ResourceLimit "memory".
//
// The replacement operators live in charged_allocation.cpp and are linked
// into every program that links korvane_core. Memory that the C library
// hands out directly (malloc: zlib's streams) is not charged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

class MemoryAccount {
 public:
  explicit MemoryAccount(std::uint64_t ceiling) : ceiling_(static_cast<std::int64_t>(ceiling)) {}
  MemoryAccount(const MemoryAccount&) = delete;
  MemoryAccount& operator=(const MemoryAccount&) = delete;

  // Charges `bytes`, or returns false and charges nothing when they would
  // take what is held past the ceiling.
  bool charge(std::size_t bytes) noexcept {
    if (!fits(bytes) || charges_ + 1 == failing_charge_) return false;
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

  // What is charged now. Blocks that were allocated before the account
  // became current and are freed while it is credit it too, so this can be
  // below zero; the error is bounded by what the thread held before.
  std::int64_t used() const noexcept { return used_; }
  // The most that was charged at once.
  std::int64_t peak() const noexcept { return peak_; }
  // How many charges were made: the allocations while it was current.
  std::uint64_t charges() const noexcept { return charges_; }
  std::uint64_t ceiling() const noexcept { return static_cast<std::uint64_t>(ceiling_); }

  // For tests that fail every allocation in turn: the `n`th charge from
  // now (1: the next one) is refused as if it passed the ceiling, and so
  // is nothing else; 0 switches this off.
  void fail_charge(std::uint64_t n) noexcept { failing_charge_ = n == 0 ? 0 : charges_ + n; }

 private:
  // Used by the one thread whose current account it is, so plain counters
  // suffice.
  std::int64_t ceiling_;
  std::int64_t used_ = 0;
  std::int64_t peak_ = 0;
  std::uint64_t charges_ = 0;
  std::uint64_t failing_charge_ = 0;  // the value of charges_ + 1 that is refused
};

// For tests: every account that the engine makes for a workbook from now
// on refuses its `n`th charge (counting from 1); 0 switches this off.
// Accounts made directly are not affected.
void fail_nth_charge_of_workbook_accounts(std::uint64_t n) noexcept;
// The `n` set above, 0 when none is set.
std::uint64_t failing_charge_of_workbook_accounts() noexcept;
// For tests that need the number of charges a workbook makes: how many
// charges the account of the ChargedScope that ended last had made by then
// (a workbook's scope ends with its handling); 0 before any has ended.
std::uint64_t charges_of_last_ended_scope() noexcept;

// The account that this thread's allocations are charged to, if any.
MemoryAccount* current_memory_account() noexcept;

// Makes `account` this thread's current account for as long as the scope
// lives, then restores the one before. One account is current on one
// thread at a time; a block freed on another thread, or after the scope,
// stays charged to it, which errs on the safe side.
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

}  // namespace korvane
