// The bytes one workbook holds whole in memory at a time: the parts the
// strict read keeps, the planners' working lists and the new bytes they
// plan. Each holder reserves what it is about to hold and releases it when
// it lets go, so that no workbook, whatever it holds, passes the ceiling.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vocabulary/result.h"

namespace korvane {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t ceiling) : ceiling_(ceiling) {}

  // Takes `bytes` from the budget, or fails with Error::ResourceLimit
  // "held bytes: " followed by `what` (what was counted, and in which part)
  // and leaves the budget as it was.
  Status reserve(std::uint64_t bytes, const std::string& what);
  // Counts bytes that are held already and that nothing can refuse any
  // more; the budget is full when they pass its ceiling.
  void count(std::uint64_t bytes) { used_ = bytes < room() ? used_ + bytes : ceiling_; }
  // Gives back bytes taken before.
  void release(std::uint64_t bytes) { used_ -= bytes < used_ ? bytes : used_; }

  std::uint64_t used() const { return used_; }
  std::uint64_t room() const { return ceiling_ - used_; }

 private:
  std::uint64_t ceiling_;
  std::uint64_t used_ = 0;
};

// Bytes reserved for as long as the reservation lives.
class HeldBytes {
 public:
  explicit HeldBytes(MemoryBudget* budget) : budget_(budget) {}
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() {
    if (budget_) budget_->release(bytes_);
  }

  // The budget it draws on, if any: for reservations of a shorter life.
  MemoryBudget* budget() const { return budget_; }

  // Reserves `bytes` more; without a budget nothing is counted.
  Status add(std::uint64_t bytes, const std::string& what) {
    if (!budget_) return {};
    KORVANE_TRY(budget_->reserve(bytes, what));
    bytes_ += bytes;
    return {};
  }

 private:
  MemoryBudget* budget_;
  std::uint64_t bytes_ = 0;
};

// A list that reserves in `held` what it takes as it grows, under the
// label `what`.
template <typename T>
class CountedList {
 public:
  CountedList(HeldBytes& held, std::string what) : held_(held), what_(std::move(what)) {}

  Status push_back(const T& item) {
    if (items_.size() == items_.capacity()) {
      const std::size_t more = std::max<std::size_t>(16, items_.capacity());
      KORVANE_TRY(held_.add(more * sizeof(T), what_));
      // While the items move, their old place is held as well.
      HeldBytes moving(held_.budget());
      KORVANE_TRY(moving.add(items_.capacity() * sizeof(T), what_));
      items_.reserve(items_.capacity() + more);
    }
    items_.push_back(item);
    return {};
  }
  void pop_back() { items_.pop_back(); }  // keeps, and so still counts, its place
  bool empty() const { return items_.empty(); }
  const T& back() const { return items_.back(); }
  const std::vector<T>& items() const { return items_; }
  // The items, which stay counted as long as `held` lives.
  std::vector<T> take() { return std::move(items_); }

 private:
  HeldBytes& held_;
  std::string what_;
  std::vector<T> items_;
};

}  // namespace korvane
