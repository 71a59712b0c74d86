/*
 * Reserves bytes against the budget's ceiling, refusing any amount beyond the room still free.
 */
#include "vocabulary/memory_budget.h"

namespace korvane {

Status MemoryBudget::reserve(std::uint64_t bytes, const std::string& what) {
  if (bytes > room()) return Error::resource_limit("held bytes: " + what);
  used_ += bytes;
  return {};
}

}  // namespace korvane
