/*
 * Estimates the compressed bytes saved when parts are rewritten whole; both the defined-names and
 * shapes reductions use it.
 */
#include "transforms/rewrite_savings.h"

#include <algorithm>

#include "transforms/reductions.h"

namespace korvane::transforms {

std::uint64_t replaced_parts_savings(const PlanContext& context, const std::vector<Edit>& edits) {
  std::uint64_t total = 0;
  for (const Edit& edit : edits) {
    const auto* replace = std::get_if<Edit::Replace>(&edit.action);
    if (!replace) continue;
    // An edit naming a part that is not among the source members adds nothing.
    const Member* member = find_member(context.source.members, edit.part);
    if (!member) continue;
    const std::uint64_t size = member->size;
    // A rewrite no smaller than the original saves nothing, and the unsigned subtraction never
    // wraps.
    const std::uint64_t cut = replace->bytes.size() >= size ? 0 : size - replace->bytes.size();
    // Multiplying before dividing keeps precision: a 1000-byte part stored in 200 bytes and cut to
    // 600 saves 400 x 200 / 1000 = 80; the max keeps a zero size from dividing by zero.
    total += cut * member->compressed_size / std::max<std::uint64_t>(size, 1);
  }
  return total;
}

// Both reductions rewrite parts whole and save what their cuts remove.
std::uint64_t DefinedNames::estimated_rewrite_savings(const PlanContext& context,
                                                      const std::vector<Edit>& edits) const {
  return replaced_parts_savings(context, edits);
}

std::uint64_t Shapes::estimated_rewrite_savings(const PlanContext& context, const std::vector<Edit>& edits) const {
  return replaced_parts_savings(context, edits);
}

}  // namespace korvane::transforms
