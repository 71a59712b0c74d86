#include "transforms/conditional_formats.h"

#include <algorithm>
#include <limits>
#include <string>

#include "sheet/merged_conditional_format.h"
#include "support/saturating.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

namespace conditional_formats {

// What one merged-away element is expected to save, before and after
// compression.
constexpr std::uint64_t kBytesPerDroppedBlock = 150;
constexpr std::uint64_t kCompressionDivisor = 20;

namespace {

// Whether a rule of the worksheet outside the group has a priority within
// the group's span, so that one merged priority would reorder the rules.
// Equal priorities count too: readers order them by document order, which
// moving a rule into the group's first place changes. `priorities`: the
// priority of every rule of the worksheet, sorted, repeats kept.
// Logarithmic in their number, so that many groups on one worksheet stay
// cheap. A rule whose priority is 0 (missing, unreadable or 0 as written)
// has no place in that order that could be kept: its group never merges.
bool priorities_interleave(const std::vector<std::uint32_t>& priorities, const CfRuleGroup& group) {
  std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t highest = 0;
  for (const CfCandidate& candidate : group.candidates) {
    lowest = std::min(lowest, candidate.priority);
    highest = std::max(highest, candidate.priority);
  }
  if (lowest == 0) return true;
  const auto first = std::lower_bound(priorities.begin(), priorities.end(), lowest);
  const auto last = std::upper_bound(priorities.begin(), priorities.end(), highest);
  // Every rule of the group is one of these occurrences.
  return static_cast<std::size_t>(last - first) != group.candidates.size();
}

// Comparisons of ranges that the order test may make on one worksheet;
// groups tested past them do not merge, so that a worksheet of very many
// interleaved blocks plans in bounded time.
constexpr std::uint64_t kMaxOrderTests = std::uint64_t{1} << 24;

// Whether the merge moves a rule of the group ahead of a block outside it
// that shares a cell with the rule's ranges. The merged element stands
// where the group's first block stood, so every later member's rule moves
// up past the blocks in between; readers that apply elements in document
// order then show it where the block's rule showed. `tests`: comparisons
// made on the worksheet so far; past kMaxOrderTests the answer is yes.
//
// The blocks outside the group are kept as the runs between members, so
// members are passed over once for the whole group rather than once for
// each later member: a group of many consecutive blocks costs time linear
// in its size, and every other step is a counted comparison. The runs are
// fewer than the members.
bool moves_past_an_overlap(const CfAreas& areas, const CfRuleGroup& group, std::uint64_t& tests) {
  const std::vector<CfCandidate>& members = group.candidates;  // in document order
  struct Run {
    std::uint32_t first;
    std::uint32_t end;  // past the last
  };
  std::vector<Run> outside;  // the runs between the members passed so far, in order
  for (std::size_t k = 1; k < members.size(); ++k) {
    const std::uint32_t moved = members[k].index;
    if (moved >= areas.size()) return true;
    const std::uint32_t previous = members[k - 1].index;
    if (moved > previous + 1) outside.push_back({previous + 1, moved});
    for (const Run& run : outside) {
      for (std::uint32_t between = run.first; between < run.end; ++between) {
        tests += 1 + std::uint64_t{areas.rectangle_count(between)} * areas.rectangle_count(moved);
        if (tests > kMaxOrderTests || areas.overlap(between, moved)) return true;
      }
    }
  }
  return false;
}

// The groups of two or more candidates that merge, in body order. Nothing
// merges while a rule's priority cannot be read.
std::vector<const CfRuleGroup*> merging_groups(const SheetScan& scan) {
  std::vector<const CfRuleGroup*> groups;
  if (scan.cf_unread_priorities != 0) return groups;
  std::vector<std::uint32_t> priorities = scan.cf_priorities;
  std::sort(priorities.begin(), priorities.end());
  std::uint64_t tests = 0;
  for (const auto& [body, group] : scan.cf_groups) {
    if (group.candidates.size() >= 2 && !priorities_interleave(priorities, group) &&
        !moves_past_an_overlap(scan.cf_areas, group, tests)) {
      groups.push_back(&group);
    }
  }
  return groups;
}

}  // namespace

std::vector<std::vector<std::uint32_t>> merge_groups(const SheetScan& scan) {
  std::vector<std::vector<std::uint32_t>> groups;
  for (const CfRuleGroup* group : merging_groups(scan)) {
    std::vector<std::uint32_t>& indexes = groups.emplace_back();
    for (const CfCandidate& candidate : group->candidates) indexes.push_back(candidate.index);
  }
  return groups;
}

std::optional<CfMergePlan> merge_sheet(const SheetScan& scan) {
  CfMergePlan plan;
  for (const CfRuleGroup* group : merging_groups(scan)) {
    const std::string& body = group->first.rules.front().body;
    std::vector<const CfCandidate*> candidates;
    candidates.reserve(group->candidates.size());
    for (const CfCandidate& candidate : group->candidates) {
      candidates.push_back(&candidate);
      plan.dropped.insert(candidate.index);
      plan.pairs.emplace(body, candidate.sqref);
    }
    plan.replacements.emplace(group->candidates.front().index,
                              sheet::serialize_events(sheet::merged_conditional_format(group->first, candidates)));
  }
  if (plan.dropped.empty()) return std::nullopt;
  return plan;
}

std::vector<Edit> sheet_edits(const SheetScans& sheets) {
  std::vector<Edit> edits;
  for (const auto& [part, scan] : sheets) {
    std::optional<CfMergePlan> merge = merge_sheet(scan);
    if (!merge) continue;
    SheetOp op;
    op.merged_formats = std::move(merge);
    edits.push_back({part, Edit::Sheet{std::move(op)}});
  }
  return edits;
}

}  // namespace conditional_formats

Result<std::vector<Edit>> ConditionalFormats::plan(const PlanContext& context) const {
  return conditional_formats::sheet_edits(context.sheets);
}

// The scan gives the same merges as during planning, so they are made again
// rather than read back from the edits.
std::uint64_t ConditionalFormats::estimated_rewrite_savings(const PlanContext& context,
                                                            const std::vector<Edit>& edits) const {
  if (edits.empty()) return 0;
  std::uint64_t dropped = 0;
  for (const auto& [part, scan] : context.sheets) {
    for (const auto& group : conditional_formats::merge_groups(scan)) dropped += group.size();
  }
  const std::uint64_t bytes = saturating_mul(dropped, conditional_formats::kBytesPerDroppedBlock);
  return bytes / conditional_formats::kCompressionDivisor;
}

}  // namespace korvane::transforms
