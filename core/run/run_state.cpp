/*
 * Does Busy's test-and-set and release under its mutex, and gives the guard that hands Busy back
 * exactly once.
 */
#include "run/run_state.h"

namespace korvane::run {

Result<BusyGuard> Busy::try_start() {
  const std::lock_guard lock(mutex_);
  if (running_) return Error::message("A run is already in progress.");
  running_ = true;
  return BusyGuard(*this);
}

bool Busy::in_progress() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

void Busy::release() {
  const std::lock_guard lock(mutex_);
  running_ = false;
}

// Move assignment first frees whatever Busy this guard held, then takes the other guard's Busy and
// leaves the other empty. Assigning a guard to itself does nothing.
BusyGuard& BusyGuard::operator=(BusyGuard&& other) noexcept {
  if (this != &other) {
    release();
    busy_ = std::exchange(other.busy_, nullptr);
  }
  return *this;
}

void BusyGuard::release() {
  // busy_ is nulled before Busy::release runs, so a second call finds null and cannot free a run
  // started later.
  if (busy_ != nullptr) std::exchange(busy_, nullptr)->release();
}

}  // namespace korvane::run
