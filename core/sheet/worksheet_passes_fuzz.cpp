// Rewrites arbitrary bytes as a worksheet under an operation chosen by the
// first bytes, then verifies the copy against them, and judges a copy that
// the verification accepted by what it shows (testing/sheet_view_diff.h).
// Neither pass may crash, leak or run away on any input. A refused
// verification is safe (the file fails and nothing is published), and the
// judge is a model of readers that can be wrong where theirs is unsure, so
// both stop the run only with KORVANE_FUZZ_STRICT=1. `make test` fuzzes
// strictly (tools/run-fuzzers.sh) and replays every committed seed strictly
// (testing/corpus/README.md): what it stops on is a fault of the passes or
// of the judge, to be explained, mended and kept as a seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_passes.h"
#include "sheet/worksheet_scan.h"
#include "support/xml/xml_writer.h"
#include "testing/memory_stream.h"
#include "testing/sheet_view_diff.h"
#include "testing/worksheet_runs.h"

using namespace korvane;

namespace {

using korvane::testing::StringOutput;

// The cell formats taken to draw nothing, by the styles byte.
styles::FormatSet invisible_formats(std::uint8_t style) { return {0, style % 4u}; }

// What formats do besides drawing, by the styles byte: one centres text
// across cells; one is unlocked in every reading of its protection, and
// format 6 only where its cell style's protection counts. Every planner
// that drops cells gives them to its operation.
CellRoles cell_roles(std::uint8_t style) {
  constexpr std::uint8_t kUnlockedEverywhere = 0b01'01'01;
  constexpr std::uint8_t kUnlockedThroughItsCellStyle = 0b01'01'00;
  CellRoles roles;
  roles.centred = {4u + (style >> 2) % 2u};
  roles.protections = {{(style >> 3) % 4u, kUnlockedEverywhere}, {6, kUnlockedThroughItsCellStyle}};
  return roles;
}

// The same roles as the judge reads them from a styles part.
void give_roles(testing::ViewStyles& styles, const CellRoles& roles) {
  const std::vector<std::uint32_t> centred = roles.centred.formats();
  styles.centre_across = {centred.begin(), centred.end()};
  styles.carry_text = styles.centre_across;
  for (const auto& [format, code] : roles.protections) {
    styles.protection[format] = code == 0b01'01'01 ? "unlocked/unlocked" : "locked/unlocked";
  }
}

// Whether two rules merged into one keep their place among the worksheet's
// rules, as the conditional-formats planner asks before it merges: no rule
// outside the pair has a priority within theirs, and neither has priority 0
// (missing or unreadable).
bool priorities_keep_their_order(const SheetScan& scan, const CfCandidate& first, const CfCandidate& second) {
  const std::uint32_t lowest = std::min(first.priority, second.priority);
  const std::uint32_t highest = std::max(first.priority, second.priority);
  if (lowest == 0) return false;
  const auto within = std::count_if(scan.cf_priorities.begin(), scan.cf_priorities.end(),
                                    [&](std::uint32_t priority) { return priority >= lowest && priority <= highest; });
  return within == 2;
}

// Whether the second of two rules merged into the first one's element
// keeps its place among the elements readers apply in document order: no
// element between the two shares a cell with the second's ranges.
bool document_order_kept(const SheetScan& scan, const CfCandidate& first, const CfCandidate& second) {
  if (second.index >= scan.cf_areas.size()) return false;
  for (std::uint32_t between = first.index + 1; between < second.index; ++between) {
    if (scan.cf_areas.overlap(between, second.index)) return false;
  }
  return true;
}

// The operation that the control byte asks for, with the limits and
// styles of the next two bytes. Like the used-range planner, it keeps the
// cells with content, and drops and hoists nothing on a worksheet where a
// cell or row takes its place from the one before it.
SheetOp operation(std::uint8_t control, std::uint8_t limit, std::uint8_t style, const SheetScan& scan) {
  SheetOp op;
  op.roles = cell_roles(style);
  const bool trimmable = !has_unreferenced(scan);
  // Never below the cells with content, as the planner keeps them.
  if ((control & 1) && trimmable) op.last_row = std::max<std::uint32_t>(limit % 16, scan.content_extent.last_row);
  if ((control & 2) && trimmable) op.last_col = std::max<std::uint32_t>(limit / 16, scan.content_extent.last_col);
  if ((control & 4) && trimmable) {
    // Both kinds carry the formats that draw nothing, as the planners give
    // them: under All they mark the empty cells that keep a column's or a
    // row's paint from showing through.
    const auto kind = (control & 8) ? EmptyCellRule::Kind::All : EmptyCellRule::Kind::Invisible;
    op.empty_cells = EmptyCellRule{kind, invisible_formats(style)};
  }
  if (control & 16) op.drop_empty_strings = true;
  if ((control & 32) && trimmable) {
    op.hoisted_styles = {{style % 5u + 1, style / 64u}, {style % 5u + 2, style / 64u}};
  }
  if (control & 64) op.dimension = Dimension{limit / 16u, limit % 16u};
  if ((control & 128) && !scan.cf_groups.empty() && scan.cf_groups.begin()->second.candidates.size() >= 2) {
    // Merge the first two blocks of a rule, as the conditional-formats
    // reduction would.
    CfMergePlan plan;
    const auto& [body, group] = *scan.cf_groups.begin();
    const CfCandidate& first = group.candidates[0];
    const CfCandidate& second = group.candidates[1];
    // Nothing merges while a priority cannot be read.
    if (scan.cf_unread_priorities != 0 || !priorities_keep_their_order(scan, first, second) ||
        !document_order_kept(scan, first, second)) {
      return op;
    }
    plan.dropped = {first.index, second.index};
    plan.pairs = {{body, first.sqref}, {body, second.sqref}};
    std::string merged;
    for (const xml::OwnedEvent& event : sheet::merged_conditional_format(group.first, {&first, &second})) {
      xml::append_event(merged, event.view());
    }
    plan.replacements[first.index] = merged;
    op.merged_formats = plan;
  }
  return op;
}

// What the reductions in the operation allow to change, the hoisted
// columns taken as full (the operation hoists without asking the scan).
testing::ViewAllowances allowances(const SheetOp& op) {
  testing::ViewAllowances allowed;
  if (op.empty_cells) {
    allowed.invisible_past_data = op.empty_cells->kind == EmptyCellRule::Kind::Invisible;
    allowed.paint_past_data = op.empty_cells->kind == EmptyCellRule::Kind::All;
  }
  allowed.empty_strings = op.drop_empty_strings;
  for (const auto& [column, style] : op.hoisted_styles) allowed.assumed_full_columns.insert(column);
  return allowed;
}

// A copy that the verification accepted must show what the source shows,
// apart from what the operation's reductions exist for.
void judge(std::string_view source_xml, std::string_view copy_xml, const SheetOp& op,
           const styles::FormatSet& invisible, bool strict) {
  const auto source = testing::SheetView::read(source_xml);
  if (!source) return;
  const auto copy = testing::SheetView::read(copy_xml);
  if (!copy) {
    if (!strict) return;
    std::fprintf(stderr, "the accepted copy does not read: %s\n", copy.error().display().c_str());
    std::abort();
  }
  testing::ViewStyles styles;
  const std::vector<std::uint32_t> formats = invisible.formats();
  styles.render_nothing = {formats.begin(), formats.end()};
  give_roles(styles, op.roles);
  const testing::ViewJudgement judgement = testing::judge_views(*source, *copy, styles, allowances(op));
  if (judgement.faults > 0 && strict) {
    std::fprintf(stderr, "the accepted copy shows something else: %s\n", judgement.text().c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  constexpr std::string_view kPart = "xl/worksheets/sheet1.xml";
  const styles::FormatSet invisible = invisible_formats(data[2]);
  Limits limits;
  limits.metadata_xml_events = 100;
  limits.metadata_part_bytes = 1 << 16;
  FunctionProgress progress;
  testing::MemoryInputStream scan_stream(bytes);
  auto scan = testing::scan_worksheet_alone(scan_stream, kPart, invisible, limits, progress);
  if (!scan) return 0;
  const SheetOp op = operation(data[0], data[1], data[2], *scan);

  testing::MemoryInputStream source(bytes);
  StringOutput out;
  if (!sheet::rewrite_sheet(source, out, op, *scan, kPart, limits, progress)) return 0;
  testing::MemoryInputStream again(bytes);
  testing::MemoryInputStream candidate(out.text);
  const Status verified = sheet::verify_sheet(again, candidate, op, *scan, kPart, limits, progress);
  static const bool strict = std::getenv("KORVANE_FUZZ_STRICT") != nullptr;
  if (!verified && strict) {
    std::fprintf(stderr, "verification refused the rewrite: %s\n", verified.error().display().c_str());
    std::abort();
  }
  if (verified) judge(bytes, out.text, op, invisible, strict);
  return 0;
}
