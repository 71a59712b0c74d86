#include "engine/options.h"

namespace korvane {

bool BatchOptions::stopped() const {
  if (deadline && Clock::now() >= *deadline) return true;
  return stop_flag && stop_flag->load();
}

namespace engine {

Status reserve_metadata(std::uint64_t size, std::uint64_t& total, const Limits& limits) {
  if (size > limits.metadata_part_bytes) return Error::resource_limit("metadata part bytes");
  std::uint64_t sum;
  if (__builtin_add_overflow(total, size, &sum)) return metadata_size_overflow();
  total = sum;
  if (total > limits.total_metadata_bytes) return Error::resource_limit("total metadata bytes");
  return {};
}

}  // namespace engine
}  // namespace korvane
