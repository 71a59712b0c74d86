// The data-parallel map of a run: each index is handled whole by one
// worker thread, never split between threads.
#pragma once

#include <cstddef>
#include <functional>

namespace korvane::batch {

// One worker per core (at least one).
unsigned default_worker_count();

// Calls `work(i)` once for every i below `count` on up to `workers` threads
// (0: default_worker_count()), the calling thread among them, and returns
// when every call has returned. Indexes are taken in ascending order as
// threads come free. `work` must not throw.
void for_each_index(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work);

}  // namespace korvane::batch
