#include "batch/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace korvane::batch {

unsigned default_worker_count() { return std::max(1u, std::thread::hardware_concurrency()); }

void for_each_index(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work) {
  if (workers == 0) workers = default_worker_count();
  const std::size_t threads = std::min<std::size_t>(workers, count);
  // Each thread claims the next unclaimed index, so a slow workbook never
  // holds up the others and every index is worked on by exactly one thread.
  std::atomic<std::size_t> next{0};
  const auto claim_and_work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(threads > 0 ? threads - 1 : 0);
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(claim_and_work);
  claim_and_work();
}

}  // namespace korvane::batch
