#include "transforms/conditional_formats.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "sheet/merged_conditional_format.h"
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
// `priorities`: the worksheet's distinct priorities, sorted. Logarithmic in
// their number, so that many groups on one worksheet stay cheap.
bool priorities_interleave(const SheetScan& scan, const std::vector<std::uint32_t>& priorities,
                           const std::vector<std::uint32_t>& group) {
  std::set<std::uint32_t> own;
  for (const std::uint32_t index : group) own.insert(scan.cf_blocks[index].rules.front().priority);
  const auto first = std::lower_bound(priorities.begin(), priorities.end(), *own.begin());
  const auto last = std::upper_bound(priorities.begin(), priorities.end(), *own.rbegin());
  const auto within = static_cast<std::size_t>(last - first);
  const auto own_within = static_cast<std::size_t>(
      std::count_if(own.begin(), own.end(), [&](std::uint32_t p) { return std::binary_search(first, last, p); }));
  return within > own_within;
}

}  // namespace

bool may_merge(const CfBlock& block) {
  return block.rules.size() == 1 && block.rules.front().mergeable() && !block.sqref.empty() &&
         sheet::block_may_merge(block);
}

std::vector<std::vector<std::uint32_t>> merge_groups(const SheetScan& scan) {
  std::map<std::string_view, std::vector<std::uint32_t>> by_body;
  for (std::size_t index = 0; index < scan.cf_blocks.size(); ++index) {
    const CfBlock& block = scan.cf_blocks[index];
    if (may_merge(block)) by_body[block.rules.front().body].push_back(static_cast<std::uint32_t>(index));
  }
  std::vector<std::uint32_t> priorities = scan.cf_priorities;
  std::sort(priorities.begin(), priorities.end());
  priorities.erase(std::unique(priorities.begin(), priorities.end()), priorities.end());
  std::vector<std::vector<std::uint32_t>> groups;
  for (auto& [body, indexes] : by_body) {
    if (indexes.size() >= 2 && !priorities_interleave(scan, priorities, indexes)) {
      groups.push_back(std::move(indexes));
    }
  }
  return groups;
}

std::optional<CfMergePlan> merge_sheet(const SheetScan& scan) {
  CfMergePlan plan;
  for (const std::vector<std::uint32_t>& group : merge_groups(scan)) {
    std::vector<const CfBlock*> blocks;
    for (const std::uint32_t index : group) {
      const CfBlock& block = scan.cf_blocks[index];
      blocks.push_back(&block);
      plan.dropped.insert(index);
      plan.pairs.emplace(block.rules.front().body, block.sqref);
    }
    plan.replacements.emplace(group.front(), sheet::serialize_events(sheet::merged_conditional_format(blocks)));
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
    if (const auto merge = conditional_formats::merge_sheet(scan)) dropped += merge->dropped.size();
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t bytes =
      dropped > kMax / conditional_formats::kBytesPerDroppedBlock ? kMax : dropped * conditional_formats::kBytesPerDroppedBlock;
  return bytes / conditional_formats::kCompressionDivisor;
}

}  // namespace korvane::transforms
