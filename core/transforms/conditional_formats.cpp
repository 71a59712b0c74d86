#include "transforms/conditional_formats.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "sheet/cell_refs.h"
#include "support/text.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

namespace conditional_formats {

namespace {

// What one merged-away element is expected to save.
constexpr std::uint64_t kBytesPerDroppedBlock = 150;
constexpr std::uint64_t kCompressionDivisor = 20;

// A range piece as written: optional '$' signs around a cell reference.
bool is_cell_reference(std::string_view piece) {
  std::string plain;
  for (const char c : piece) {
    if (c != '$') plain.push_back(c);
  }
  const auto ref = sheet::parse_ref(plain);
  return ref && ref->row >= 1 && ref->row <= sheet::kMaxRow && plain.find('+') == std::string::npos;
}

// One sqref token: a cell or a range of two cells.
bool is_cell_range(std::string_view token) {
  const auto colon = token.find(':');
  if (colon == std::string_view::npos) return is_cell_reference(token);
  const std::string_view second = token.substr(colon + 1);
  return second.find(':') == std::string_view::npos && is_cell_reference(token.substr(0, colon)) &&
         is_cell_reference(second);
}

bool every_token_is_a_cell_range(std::string_view sqref) {
  std::size_t pos = 0;
  bool any = false;
  while (pos < sqref.size()) {
    pos = text::skip_white_space(sqref, pos);
    if (pos >= sqref.size()) break;
    std::size_t end = pos;
    while (end < sqref.size() && text::white_space_length(sqref, end) == 0) ++end;
    if (!is_cell_range(sqref.substr(pos, end - pos))) return false;
    any = true;
    pos = end;
  }
  return any;
}

bool only_sqref_attribute(const CfBlock& block) {
  if (block.events.empty() || block.events.front().kind() != xml::EventKind::StartTag) return false;
  auto attributes = block.events.front().attributes();
  while (auto attribute = attributes.next()) {
    if (!attribute->ok() || (*attribute)->name != "sqref") return false;
  }
  return true;
}

// Whether a rule of the worksheet outside the group has a priority within
// the group's span, so that one merged priority would reorder the rules.
bool priorities_interleave(const SheetScan& scan, const CfBlock* const* begin, std::size_t count) {
  std::set<std::uint32_t> own;
  for (std::size_t i = 0; i < count; ++i) own.insert(begin[i]->rules.front().priority);
  const std::uint32_t low = *own.begin();
  const std::uint32_t high = *own.rbegin();
  return std::any_of(scan.cf_priorities.begin(), scan.cf_priorities.end(), [&](std::uint32_t priority) {
    return priority >= low && priority <= high && !own.contains(priority);
  });
}

}  // namespace

bool may_merge(const CfBlock& block) {
  return block.rules.size() == 1 && block.rules.front().mergeable() && !block.sqref.empty() &&
         every_token_is_a_cell_range(block.sqref) && only_sqref_attribute(block);
}

std::vector<std::vector<std::uint32_t>> merge_groups(const SheetScan& scan) {
  std::map<std::string_view, std::vector<std::uint32_t>> by_body;
  for (std::size_t index = 0; index < scan.cf_blocks.size(); ++index) {
    const CfBlock& block = scan.cf_blocks[index];
    if (may_merge(block)) by_body[block.rules.front().body].push_back(static_cast<std::uint32_t>(index));
  }
  std::vector<std::vector<std::uint32_t>> groups;
  for (auto& [body, indexes] : by_body) {
    if (indexes.size() < 2) continue;
    std::vector<const CfBlock*> blocks;
    for (const std::uint32_t index : indexes) blocks.push_back(&scan.cf_blocks[index]);
    if (priorities_interleave(scan, blocks.data(), blocks.size())) continue;
    groups.push_back(std::move(indexes));
  }
  return groups;
}

}  // namespace conditional_formats

// Not planned yet: the merged element is built by the worksheet passes.
Result<std::vector<Edit>> ConditionalFormats::plan(const PlanContext&) const { return std::vector<Edit>{}; }

std::uint64_t ConditionalFormats::estimated_rewrite_savings(const PlanContext&, const std::vector<Edit>&) const {
  return 0;
}

}  // namespace korvane::transforms
