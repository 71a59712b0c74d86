/*
 * Checks the developer tool's line for each outcome: key order, savings as an object from id to
 * bytes with zero entries kept, and seconds in shortest form such as 0.25 or 1e-07.
 */
#include "run/file_report_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/file_reports.h"

namespace korvane::run {
namespace {

// The reply's entries are pinned with the whole reply (batch_report_json_test.cpp).
TEST(ToolLineJsonTest, OneLinePerOutcomeKeysInOrder) {
  const FileReport shrunk =
      testing::shrunk_report("/in/a \"q\".xlsx", 1000, 600, {{TransformId::CalcChain, 300}, {TransformId::Shapes, 0}});
  const FileReport unchanged = testing::unchanged_report("/in/b.xlsx", 50, "saving below the threshold");
  // The \xff in the path and the \xc3 followed by a space in the error text are each written as
  // U+FFFD in the expected line.
  const FileReport failed = FileReport::failed("/in/\xff.xlsx", "bad \xc3 entry", StepReason::NameTaken, 7);

  struct Case {
    // Held by reference; the three reports above outlive the cases vector.
    const FileReport& report;
    double seconds;
    std::string line;
  };
  const std::vector<Case> cases = {
      {shrunk, 0.25,
       R"({"path":"/in/a \"q\".xlsx","outcome":"shrunk","before_bytes":1000,"after_bytes":600,)"
       R"("savings":{"calc-chain":300,"shapes":0},"seconds":0.25})"},
      {unchanged, 0,
       R"({"path":"/in/b.xlsx","outcome":"unchanged","reason":"saving below the threshold","before_bytes":50,)"
       R"("after_bytes":50,"savings":{},"seconds":0})"},
      {failed, 1e-07,
       "{\"path\":\"/in/\xEF\xBF\xBD.xlsx\",\"outcome\":\"failed\",\"error\":\"bad \xEF\xBF\xBD entry\","
       R"("step_reason":"name_taken","before_bytes":7,"after_bytes":7,"savings":{},"seconds":1e-07})"},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_line_json(c.report, c.seconds), c.line);
}

}  // namespace
}  // namespace korvane::run
