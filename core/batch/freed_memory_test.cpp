// What a run leaves of the heap between its workbooks: after a workbook
// that held more than the allocator keeps for reuse, the free memory inside
// the heap goes back to the system, so that the next workbook does not
// start beside it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "batch/run_batch_job.h"
#include "support/heap_tuning.h"
#include "testing/heap_pages.h"
#include "testing/one_sheet_workbook.h"
#include "testing/scratch_dir.h"

namespace korvane::batch {
namespace {

using korvane::testing::ScratchDir;

// Free, touched memory left inside the heap below a block still held, as a
// workbook of many small blocks leaves it.
constexpr std::size_t kFreedRegion = std::size_t{64} << 20;

// A workbook whose one worksheet has `count` conditional formats, which
// the worksheet passes hold while they read it: many small blocks, about a
// kilobyte for each format.
std::string workbook_of_formats(int count) {
  std::string formats;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    formats += "<conditionalFormatting sqref=\"A" + n + "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + n +
               "\" operator=\"equal\"><formula>" + n + "</formula></cfRule></conditionalFormatting>";
  }
  const std::string main = testing::kSpreadsheetMain;
  return testing::one_sheet_workbook("<worksheet xmlns=\"" + main + "\"><sheetData/>" + formats + "</worksheet>").bytes();
}

TEST(BatchFreedMemory, GoesBackAfterALargeWorkbookOnly) {
  if (!testing::heap_pages_are_measurable()) GTEST_SKIP() << "only glibc's allocator is measured";
  struct Case {
    const char* what;
    int formats;
    bool gives_back;
  };
  // Ten thousand formats hold between 8 and 16 megabytes at their most.
  const Case cases[] = {
      {"a workbook that held a few kilobytes", 10, false},
      {"a workbook that held megabytes", 10'000, true},
  };
  keep_freed_memory_for_reuse();  // as the programs do at their start
  for (const Case& c : cases) {
    ScratchDir dir;
    const auto source = dir.write("book.xlsx", workbook_of_formats(c.formats));
    BatchOptions options(dir / "out");
    options.min_saving_fraction = 0;
    const testing::FreedHeapRegion region(kFreedRegion);
    const std::size_t freed = testing::resident_bytes();
    const auto report = run_batch_job({source}, options, EventSink(), 1);
    ASSERT_TRUE(report.ok()) << c.what;
    const std::size_t after = testing::resident_bytes();
    if (c.gives_back) {
      EXPECT_LT(after, freed - kFreedRegion / 2) << c.what << ": the freed memory stayed";
    } else {
      EXPECT_GT(after, freed - kFreedRegion / 8) << c.what << ": the heap was trimmed after a small task";
    }
  }
}

}  // namespace
}  // namespace korvane::batch
