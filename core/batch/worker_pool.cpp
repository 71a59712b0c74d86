#include "batch/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <vector>

namespace korvane::batch {

namespace {

// The indexes still to claim and the first failure, shared by the threads
// of one map.
class SharedIndexes {
 public:
  SharedIndexes(std::size_t count, const std::function<void(std::size_t)>& work) : count_(count), work_(work) {}

  // Claims and works indexes until none is left or a call has thrown. Each
  // thread claims the next unclaimed index, so a slow item never holds up
  // the others and every index is worked on by exactly one thread.
  void work_until_done() noexcept {
    try {
      for (std::size_t i = next_.fetch_add(1); i < count_ && !failed_.load(); i = next_.fetch_add(1)) work_(i);
    } catch (...) {
      // Only the first thread to fail writes the failure; it is read after
      // every thread has been joined.
      if (!failed_.exchange(true)) first_failure_ = std::current_exception();
    }
  }

  void rethrow_failure() const {
    if (first_failure_) std::rethrow_exception(first_failure_);
  }

 private:
  const std::size_t count_;
  const std::function<void(std::size_t)>& work_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::exception_ptr first_failure_;
};

// Starts up to `wanted` helpers; stops at the first that cannot be had.
std::vector<std::jthread> start_helpers(std::size_t wanted, SharedIndexes& shared, const ThreadStarter& start) {
  std::vector<std::jthread> helpers;
  try {
    helpers.reserve(wanted);
    for (std::size_t t = 0; t < wanted; ++t) helpers.push_back(start([&shared] { shared.work_until_done(); }));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return helpers;
}

}  // namespace

unsigned default_worker_count() {
  // The cores this process may run on, which a container or `taskset` can
  // make fewer than the machine's: more workers than those only take turns.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::jthread start_system_thread(std::function<void()> body) { return std::jthread(std::move(body)); }

void for_each_index(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                    const ThreadStarter& start) {
  if (workers == 0) workers = default_worker_count();
  const std::size_t threads = std::min<std::size_t>(workers, count);
  SharedIndexes shared(count, work);
  {
    const std::vector<std::jthread> helpers = start_helpers(threads > 0 ? threads - 1 : 0, shared, start);
    shared.work_until_done();
  }  // joins the helpers
  shared.rethrow_failure();
}

}  // namespace korvane::batch
