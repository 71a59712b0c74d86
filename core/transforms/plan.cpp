/*
 * Builds a Plan by running every reduction's planner in id order and recording an estimate for
 * each, whether it was chosen or not. An estimate adds the reduction's own rewrite estimate to the
 * compressed sizes of the parts its edits remove. Only chosen reductions have their edits kept:
 * their new bytes are first reserved in the memory budget, then the edits are appended in id order
 * and each edited part records which reductions touched it.
 */
#include "transforms/plan.h"

#include "support/text.h"
#include "transforms/registry.h"

namespace korvane::transforms {

namespace {

// Compressed bytes and number of the parts that a reduction removes.
std::pair<std::uint64_t, std::uint64_t> removed_parts(const PlanContext& context, const std::vector<Edit>& edits) {
  // Only RemovePart edits count; for example, removing a 70-byte calcChain member gives {70, 1}.
  std::uint64_t bytes = 0;
  std::uint64_t parts = 0;
  for (const Edit& edit : edits) {
    if (!std::holds_alternative<Edit::RemovePart>(edit.action)) continue;
    ++parts;
    bytes += compressed_size_of(context.source.members, edit.part);
  }
  return {bytes, parts};
}

// The new bytes of chosen edits stay held until they are written.
Status hold_new_bytes(const PlanContext& context, const std::vector<Edit>& edits) {
  // Without a memory budget nothing is reserved.
  if (!context.memory) return {};
  for (const Edit& edit : edits) {
    if (const auto* replace = std::get_if<Edit::Replace>(&edit.action)) {
      // Only Replace edits carry new bytes; the first reservation that fails ends the loop and its
      // error is returned.
      KORVANE_TRY(context.memory->reserve(replace->bytes.size(), "new bytes of " + text::excerpt(edit.part)));
    }
  }
  return {};
}

}  // namespace

Result<Plan> plan(const PlanContext& context, TransformSet chosen) {
  std::array<const Transform*, kTransformCount> registry;
  // The table is indexed by id.code, so each slot holds the registry's reduction for that id.
  for (TransformId id : kAllTransformIds) registry[id.code] = &transform_for(id);
  return plan_with(context, chosen, registry);
}

Result<Plan> plan_with(const PlanContext& context, TransformSet chosen,
                       const std::array<const Transform*, kTransformCount>& reductions) {
  Plan result;
  for (TransformId id : kAllTransformIds) {
    // Every slot of the table must hold a reduction; it is dereferenced without a check.
    const Transform& transform = *reductions[id.code];
    // With no scanned sheets the planner is not run at all, so its errors cannot fail the plan and
    // its estimate stays at zero.
    if (transform.needs_sheet_scan() && context.sheets.empty()) {
      result.estimates.push_back(
          {"worksheets were not scanned; select this reduction to measure it", 0, 0, transform.safety(), id});
      continue;
    }
    // Any planner error ends the whole plan, whether or not that reduction was chosen.
    KORVANE_ASSIGN_OR_RETURN(std::vector<Edit> edits, transform.plan(context));
    const auto [removed_bytes, removed_count] = removed_parts(context, edits);
    Estimate estimate{std::nullopt, transform.estimated_rewrite_savings(context, edits) + removed_bytes,
                      removed_count, transform.safety(), id};
    if (edits.empty()) estimate.note = "nothing of this kind in this workbook";
    result.estimates.push_back(std::move(estimate));
    // The estimate is already recorded, so estimates stay the same whatever set is chosen.
    if (!chosen.contains(id)) continue;
    // Reserving comes before appending, so a failed reservation fails the plan before any of this
    // reduction's edits are kept.
    KORVANE_TRY(hold_new_bytes(context, edits));
    for (Edit& edit : edits) {
      // touched holds a set per part, so a reduction that edits one part several times appears
      // there once.
      result.touched[edit.part].insert(id);
      result.edits.push_back(std::move(edit));
    }
  }
  return result;
}

}  // namespace korvane::transforms
