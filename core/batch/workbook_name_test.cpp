#include "batch/workbook_name.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::batch {
namespace {

TEST(WorkbookNameTest, AcceptsTheFourExtensionsInAnyAsciiCase) {
  const std::pair<std::string, bool> cases[] = {
      {"Book.xlsx", true},
      {"Book.xlsm", true},
      {"Book.xltx", true},
      {"Book.xltm", true},
      {"Book.XLSX", true},
      {"/data/2024.report.XlSm", true},
      {"folder/Book.xlsx/", true},       // the last piece counts, not trailing separators
      {"B\xC3\xBC" "cher.xlsx", true},   // non-ASCII UTF-8 is fine
      {"xlsx", false},                   // no dot, no extension
      {"Book.xls", false},
      {"Book.xlsxx", false},
      {"Book.xlsx.bak", false},
      {"Book.", false},
      {"report.csv", false},
      {"~$Book.xlsx", false},            // Office's lock file
      {"~Book.xlsx", true},              // a tilde alone is an ordinary name
      {"$Book.xlsx", true},
      {".hidden.xlsx", false},
      {".xlsx", false},
      {"B\xFF.xlsx", false},             // not UTF-8
      {"a/..", false},
      {"/", false},
      {"", false},
  };
  for (const auto& [name, workbook] : cases) EXPECT_EQ(is_workbook_name(name), workbook) << name;
}

}  // namespace
}  // namespace korvane::batch
