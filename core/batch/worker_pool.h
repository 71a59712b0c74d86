// The data-parallel map of a run: each index is handled whole by one
// worker thread, never split between threads.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace korvane::batch {

// One worker per core that this process may run on (at least one).
unsigned default_worker_count();

// Starts one helper thread running `body`. Throws what std::jthread's
// constructor throws when the system has no thread to give
// (std::system_error, std::bad_alloc).
using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;

// The system's threads.
std::jthread start_system_thread(std::function<void()> body);

// Calls `work(i)` once for every i below `count` on up to `workers` threads
// (0: default_worker_count()), the calling thread among them, and returns
// when every call has returned. Indexes are taken in ascending order as
// threads come free.
// - A helper thread that cannot be started is done without: the run goes
//   on with the threads already started, and the calling thread always
//   works, so at worst it handles every index alone.
// - No exception ends a thread. When a call throws, no further index is
//   taken, the calls under way finish, and the first exception is rethrown
//   here on the calling thread.
// `start` starts the helpers; tests pass one that refuses.
void for_each_index(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                    const ThreadStarter& start = start_system_thread);

}  // namespace korvane::batch
