/*
 * Checks one metadata part against its own ceiling, then adds its size to the read's running total
 * and checks that total against its ceiling.
 */
#include "vocabulary/resource_limits.h"

namespace korvane::engine {

Status reserve_metadata(std::uint64_t size, std::uint64_t& total, const Limits& limits) {
  if (size > limits.metadata_part_bytes) return Error::resource_limit("metadata part bytes");
  std::uint64_t sum;
  // A sum that would overflow fails before `total` is written, so `total` keeps its last value.
  if (__builtin_add_overflow(total, size, &sum)) return metadata_size_overflow();
  total = sum;
  if (total > limits.total_metadata_bytes) return Error::resource_limit("total metadata bytes");
  return {};
}

}  // namespace korvane::engine
