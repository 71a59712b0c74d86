// The two states that every run command shares for the life of the
// process: whether a run is in progress, and the stop request.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "vocabulary/result.h"

namespace korvane::run {

class BusyGuard;

// Whether a run is in progress: a boolean behind a mutex that is held only
// for a test-and-set or a release, never while a run works.
class Busy {
 public:
  Busy() = default;
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

  // Marks a run as in progress and returns the guard that ends it. Fails
  // with "A run is already in progress." while another guard is alive; the
  // other run is not disturbed.
  Result<BusyGuard> try_start();

  bool in_progress() const;

 private:
  friend class BusyGuard;
  void release();

  mutable std::mutex mutex_;
  bool running_ = false;
};

// Holds `Busy` for one accepted run and frees it on every way out: when
// released explicitly or destroyed, whichever comes first.
class BusyGuard {
 public:
  BusyGuard(BusyGuard&& other) noexcept : busy_(std::exchange(other.busy_, nullptr)) {}
  BusyGuard& operator=(BusyGuard&& other) noexcept;
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  ~BusyGuard() { release(); }

  // Frees `Busy` now; later calls do nothing.
  void release();

 private:
  friend class Busy;
  explicit BusyGuard(Busy& busy) : busy_(&busy) {}
  Busy* busy_;
};

// The stop request shared by the stop command, the run and the engine. The
// flag is a plain atomic boolean guarding no other data, so loads and
// stores are relaxed; setting it is async-signal-safe.
class Cancelled {
 public:
  Cancelled() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  // What the stop command does: one store, no read-modify-write.
  void request_stop() const { flag_->store(true, std::memory_order_relaxed); }
  // What an accepted run does before it starts: a stop sent earlier is
  // forgotten, one sent later stops this run.
  void clear() const { flag_->store(false, std::memory_order_relaxed); }
  bool is_set() const { return flag_->load(std::memory_order_relaxed); }

  // The flag itself, for BatchOptions::stop_flag.
  const std::shared_ptr<std::atomic<bool>>& flag() const { return flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace korvane::run
