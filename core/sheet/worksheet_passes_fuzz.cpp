// Rewrites arbitrary bytes as a worksheet under an operation chosen by the
// first bytes, then verifies the copy against them. Neither pass may crash,
// leak or run away on any input. A refused verification is safe (the file
// fails and nothing is published), so it stops the run only with
// KORVANE_FUZZ_STRICT=1: the goal that whatever the rewrite writes its
// verification accepts does not yet hold for hostile, barely-XML inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_passes.h"
#include "sheet/worksheet_scan.h"
#include "support/xml/xml_writer.h"
#include "testing/memory_stream.h"

using namespace korvane;

namespace {

using korvane::testing::StringOutput;

// The operation that the control byte asks for, with the limits and
// styles of the next two bytes.
SheetOp operation(std::uint8_t control, std::uint8_t limit, std::uint8_t style, const SheetScan& scan) {
  SheetOp op;
  if (control & 1) op.last_row = limit % 16;
  if (control & 2) op.last_col = limit / 16;
  if (control & 4) {
    op.empty_cells = (control & 8) ? EmptyCellRule{EmptyCellRule::Kind::All, {}}
                                   : EmptyCellRule{EmptyCellRule::Kind::Invisible, {0, style % 4u}};
  }
  if (control & 16) op.drop_empty_strings = true;
  if (control & 32) op.hoisted_styles = {{style % 5u + 1, style / 64u}, {style % 5u + 2, style / 64u}};
  if (control & 64) op.dimension = Dimension{limit / 16u, limit % 16u};
  if ((control & 128) && !scan.cf_groups.empty() && scan.cf_groups.begin()->second.candidates.size() >= 2) {
    // Merge the first two blocks of a rule, as the conditional-formats
    // reduction would.
    CfMergePlan plan;
    const auto& [body, group] = *scan.cf_groups.begin();
    const CfCandidate& first = group.candidates[0];
    const CfCandidate& second = group.candidates[1];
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  constexpr std::string_view kPart = "xl/worksheets/sheet1.xml";
  const std::set<std::uint32_t> invisible = {0, 3};
  Limits limits;
  limits.metadata_xml_events = 100;
  limits.metadata_part_bytes = 1 << 16;
  FunctionProgress progress;
  testing::MemoryInputStream scan_stream(bytes);
  auto scan = sheet::scan_worksheet(scan_stream, kPart, invisible, limits, progress);
  if (!scan) return 0;
  const SheetOp op = operation(data[0], data[1], data[2], *scan);

  testing::MemoryInputStream source(bytes);
  StringOutput out;
  if (!rewrite_sheet(source, out, op, *scan, kPart, limits, progress)) return 0;
  testing::MemoryInputStream again(bytes);
  testing::MemoryInputStream candidate(out.text);
  const Status verified = verify_sheet(again, candidate, op, *scan, kPart, limits, progress);
  static const bool strict = std::getenv("KORVANE_FUZZ_STRICT") != nullptr;
  if (!verified && strict) {
    std::fprintf(stderr, "verification refused the rewrite: %s\n", verified.error().display().c_str());
    std::abort();
  }
  return 0;
}
