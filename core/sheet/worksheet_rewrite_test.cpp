#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/sheet_passes.h"
#include "testing/split_stream.h"
#include "testing/worksheet_runs.h"

namespace korvane {
namespace {

using testing::indented;
using testing::rewrite_text;
using testing::scan_text;
using testing::verify_text;

struct FixtureSheet {
  const char* workbook;
  const char* member;
};
constexpr FixtureSheet kFixtureSheets[] = {
    {"xlsxwriter.xlsx", "xl/worksheets/sheet1.xml"}, {"xlsxwriter.xlsx", "xl/worksheets/sheet2.xml"},
    {"openpyxl.xlsx", "xl/worksheets/sheet1.xml"},   {"openpyxl.xlsx", "xl/worksheets/sheet2.xml"},
    {"libreoffice.xlsx", "xl/worksheets/sheet1.xml"}, {"libreoffice.xlsx", "xl/worksheets/sheet2.xml"},
    {"calc_chain.xlsx", "xl/worksheets/sheet1.xml"}, {"pivot_cache.xlsx", "xl/worksheets/sheet1.xml"},
    {"external_links.xlsx", "xl/worksheets/sheet1.xml"}, {"data_model.xlsx", "xl/worksheets/sheet1.xml"},
};

TEST(WorksheetRewrite, AnOperationThatAsksForNothingCopiesEveryFixtureWorksheet) {
  for (const FixtureSheet& sheet : kFixtureSheets) {
    SCOPED_TRACE(std::string(sheet.workbook) + " " + sheet.member);
    const std::string source = testing::fixture_member(sheet.workbook, sheet.member);
    ASSERT_FALSE(source.empty());
    for (const std::string& text : {source, indented(source)}) {
      const SheetScan scan = scan_text(text);
      auto written = rewrite_text(text, SheetOp{}, scan);
      ASSERT_TRUE(written.ok()) << written.error().display();
      EXPECT_EQ(*written, text);
      EXPECT_TRUE(verify_text(text, *written, SheetOp{}, scan).ok());
    }
  }
}

}  // namespace
}  // namespace korvane
