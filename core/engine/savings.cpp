/*
 * Splits each touched part's fall in compressed size evenly among the reductions that touched it.
 * The shares are summed per reduction and returned in kAllTransformIds order.
 */
#include "engine/savings.h"

#include <array>
#include <optional>

namespace korvane::engine {

std::vector<MeasuredSaving> measure_savings(const SourceWorkbook& source, const SourceWorkbook& candidate,
                                            const std::map<std::string, TransformSet>& touched) {
  // An engaged optional marks a reduction that got a share, even a zero one, so that reduction
  // still appears in the result.
  std::array<std::optional<std::uint64_t>, kTransformCount> tally{};
  for (const auto& [part, reductions] : touched) {
    const std::uint64_t before = compressed_size_of(source.members, part);
    const std::uint64_t after = compressed_size_of(candidate.members, part);
    if (before <= after || reductions.empty()) continue;
    const std::uint64_t fall = before - after;
    const auto count = static_cast<std::uint64_t>(reductions.size());
    bool first = true;
    for (TransformId id : reductions) {
      std::uint64_t share = fall / count;
      // A fall of 101 between two reductions gives each 50, and the first one the set yields also
      // takes the remainder 1, for 51.
      if (first) share += fall % count, first = false;
      tally[id.code] = tally[id.code].value_or(0) + share;
    }
  }
  std::vector<MeasuredSaving> savings;
  for (TransformId id : kAllTransformIds) {
    if (tally[id.code]) savings.push_back({id, *tally[id.code]});
  }
  return savings;
}

}  // namespace korvane::engine
