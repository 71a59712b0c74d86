// What the rewrite and its verification hold, and how they report and stop,
// over crafted worksheets (scaled down here; tools/bench runs them full size).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/sheet_passes.h"
#include "testing/generated_stream.h"
#include "testing/memory_stream.h"
#include "testing/split_stream.h"
#include "testing/worksheet_runs.h"

namespace korvane {
namespace {

using testing::GeneratedStream;

constexpr const char* kHead = "<worksheet><sheetData><row r=\"1\">";
constexpr const char* kTail = "</row></sheetData></worksheet>";

// Reads the stream out through a 64 KiB buffer, so the result is the head, `count` pieces and the
// tail; a failed read or a zero-byte read ends the loop and returns what was gathered so far.
std::string generated(std::string head, GeneratedStream::Piece piece, std::uint64_t count, std::string tail) {
  GeneratedStream stream(std::move(head), std::move(piece), count, std::move(tail));
  std::string text;
  std::vector<char> buffer(65536);
  for (;;) {
    auto read = stream.read(buffer);
    if (!read || *read == 0) return text;
    text.append(buffer.data(), *read);
  }
}

// Only metadata_part_bytes is lowered, to 65,536, and the rewrite bounds its held cell, column
// definition and row white space bytes by it; every other limit keeps its default.
Limits small_limits() {
  Limits limits;
  limits.metadata_part_bytes = 64 * 1024;
  return limits;
}

SheetOp strings_dropped() {
  SheetOp op;
  op.drop_empty_strings = true;
  return op;
}

TEST(WorksheetPassBounds, ACellWithManyChildrenIsHeldOnlyWhileItMightGo) {
  // The piece ignores its index. 100,000 four-byte children come to 400,000 bytes, far past the
  // 65,536-byte bound on held cell bytes.
  const auto children = [](std::uint64_t, std::string& out) { out += "<v/>"; };
  // An empty value: the cell may go until its end tag, so it is held, up to the cap.
  const std::string held = generated(std::string(kHead) + "<c r=\"B1\"><v></v>", children, 100'000, "</c>" + std::string(kTail));
  auto failed = testing::rewrite_text(held, strings_dropped(), SheetScan{}, small_limits());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "resource limit exceeded: held cell bytes in xl/worksheets/sheet1.xml");
  // Cells that stay whatever follows stream through: a value first, no
  // position, or an empty value in a format of its own.
  for (const char* start : {"<c r=\"B1\"><v>1</v>", "<c><v></v>", "<c r=\"B1\" s=\"7\"><v></v>"}) {
    // Each of these must come back byte for byte, and the verification must accept the copy
    // against its source.
    const std::string streamed = generated(std::string(kHead) + start, children, 100'000, "</c>" + std::string(kTail));
    auto written = testing::rewrite_text(streamed, strings_dropped(), SheetScan{}, small_limits());
    ASSERT_TRUE(written.ok()) << start << ": " << written.error().display();
    EXPECT_EQ(*written, streamed) << start;
    EXPECT_TRUE(testing::verify_text(streamed, *written, strings_dropped(), SheetScan{}, small_limits()).ok()) << start;
  }
}

TEST(WorksheetPassBounds, ManyColumnDefinitions) {
  // The min values cycle through 1 to 16384 and max is always 16384. At roughly 26 to 30 bytes
  // each, 100,000 definitions make close to 3 MB.
  const std::string source = generated(
      "<worksheet><cols>",
      [](std::uint64_t i, std::string& out) { out += "<col min=\"" + std::to_string(i % 16384 + 1) + "\" max=\"16384\"/>"; },
      100'000, "</cols><sheetData/></worksheet>");
  SheetOp hoist;
  // One pair, column 3 with style 1. A non-empty hoist makes the rewrite hold the whole cols
  // element under the column definitions bound.
  hoist.hoisted_styles = {{3, 1}};
  auto failed = testing::rewrite_text(source, hoist, SheetScan{}, small_limits());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "resource limit exceeded: column definitions bytes in xl/worksheets/sheet1.xml");
  // The source serves as its own candidate, yet verification fails on its own bound, held element
  // bytes, before any comparison could pass.
  const Status unverified = testing::verify_text(source, source, hoist, SheetScan{}, small_limits());
  EXPECT_EQ(unverified.error().display(), "resource limit exceeded: held element bytes in xl/worksheets/sheet1.xml");
  // Nothing to hoist: copied as they are.
  auto copied = testing::rewrite_text(source, SheetOp{}, SheetScan{}, small_limits());
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(*copied, source);
}

TEST(WorksheetPassBounds, CellsWithoutReferencesAllStay) {
  // 20,000 cells with no r attribute, then row 900 with A900. The rewrite keeps a cell without a
  // position, and this test expects everything to stay, row 900 included, even with last_row 1 and
  // every empty cell allowed to go.
  const std::string source = generated(kHead, [](std::uint64_t, std::string& out) { out += "<c s=\"3\"/>"; }, 20'000,
                                       "</row><row r=\"900\"><c r=\"A900\"/>" + std::string(kTail));
  const SheetScan scan = testing::scan_text(source);
  SheetOp op;
  op.last_row = 1;
  op.last_col = 1;
  op.empty_cells = EmptyCellRule{EmptyCellRule::Kind::All, {}};
  op.dimension = Dimension{1, 1};
  // Default limits here, not small_limits.
  auto written = testing::rewrite_text(source, op, scan);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, source);
  EXPECT_TRUE(testing::verify_text(source, *written, op, scan).ok());
}

TEST(WorksheetPassBounds, ManyConditionalFormatsMergedInPairs) {
  const auto block = [](std::uint64_t i, std::string& out) {
    out += "<conditionalFormatting sqref=\"A" + std::to_string(i + 1) +
           "\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"equal\"><formula>1</formula></cfRule>"
           "</conditionalFormatting>";
  };
  // Every block has the same rule body and covers one cell, A1 to A5000. The scan therefore groups
  // all 5,000 under one body.
  const std::string source = generated("<worksheet><sheetData/>", block, 5'000, "</worksheet>");
  const SheetScan scan = testing::scan_text(source);
  ASSERT_EQ(scan.cf_groups.size(), 1u);
  const auto& [body, group] = *scan.cf_groups.begin();
  ASSERT_EQ(group.candidates.size(), 5'000u);
  SheetOp op;
  CfMergePlan plan;
  // 2,500 pairs. For index 0, formats 0 and 1 are dropped, and format 0's place gets A1:A2. The
  // rewrite writes a replacement only where one is keyed by the dropped index.
  for (std::uint32_t index = 0; index < 5'000; index += 2) {
    plan.dropped.insert({index, index + 1});
    plan.replacements[index] = "<conditionalFormatting sqref=\"A" + std::to_string(index + 1) + ":A" +
                               std::to_string(index + 2) + "\"><cfRule type=\"cellIs\" priority=\"1\" "
                               "operator=\"equal\"><formula>1</formula></cfRule></conditionalFormatting>";
  }
  // Every candidate's range is paired with the body, which names each range the verification lets
  // change.
  for (const CfCandidate& candidate : group.candidates) plan.pairs.insert({body, candidate.sqref});
  op.merged_formats = plan;
  auto written = testing::rewrite_text(source, op, scan, small_limits());
  ASSERT_TRUE(written.ok()) << written.error().display();
  // Each pair of blocks becomes one, so the copy must be shorter.
  EXPECT_LT(written->size(), source.size());
  const Status verified = testing::verify_text(source, *written, op, scan, small_limits());
  EXPECT_TRUE(verified.ok()) << verified.error().display();
}

TEST(WorksheetPassBounds, ProgressEveryFourThousandNinetySixEventsAndStop) {
  // 10,000 cells plus three start tags and three end tags.
  const std::string source = generated(kHead, [](std::uint64_t, std::string& out) { out += "<c r=\"A1\"/>"; }, 10'000,
                                       kTail);  // 10,006 events and the end
  // Each pass runs twice over fresh streams. The first run, whose callback returns true, must
  // finish with two reports; the second must end cancelled.
  for (const bool verifying : {false, true}) {
    std::vector<Progress> reports;
    bool go_on = true;
    FunctionProgress progress([&](const Progress& report) {
      reports.push_back(report);
      return go_on;
    });
    const auto run = [&]() -> Status {
      testing::SplitStream source_stream(source, 4096);
      testing::SplitStream candidate_stream(source, 4096);
      testing::StringOutput out;
      if (verifying) {
        return sheet::verify_sheet(source_stream, candidate_stream, SheetOp{}, SheetScan{}, testing::kSheetPart,
                                   Limits{}, progress);
      }
      return sheet::rewrite_sheet(source_stream, out, SheetOp{}, SheetScan{}, testing::kSheetPart, Limits{}, progress);
    };
    ASSERT_TRUE(run().ok());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].stage, verifying ? Stage::Verifying : Stage::Writing);
    EXPECT_EQ(reports[0].part, testing::kSheetPart);
    EXPECT_EQ(reports[0].done, 0u);
    EXPECT_EQ(reports[0].total, 0u);
    // The callback now returns false, and the stop check in the pass turns that into
    // Error::cancelled.
    go_on = false;
    EXPECT_EQ(run().error().kind(), Error::Kind::Cancelled);
  }
}

// Every write fails. With so little input the buffered output reaches the stream only at the
// end-of-input flush, where the failure becomes Error::io.
class FailingOutput final : public OutputStream {
 public:
  IoStatus write_all(std::string_view) override { return IoError::other("output byte limit exceeded"); }
};

TEST(WorksheetPassBounds, AWriteFailureIsAnIoError) {
  const std::string source = testing::indented("<worksheet><sheetData><row r=\"1\"/></sheetData></worksheet>");
  testing::MemoryInputStream stream(source);
  FailingOutput out;
  FunctionProgress progress;
  const Status written =
      sheet::rewrite_sheet(stream, out, SheetOp{}, SheetScan{}, testing::kSheetPart, Limits{}, progress);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), Error::Kind::Io);
}

}  // namespace
}  // namespace korvane
