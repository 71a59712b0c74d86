/*
 * Pins the run reply's JSON byte for byte: key order, the keys each outcome adds, the compact
 * layout, an empty report, the strict form's refusal of a path that is not UTF-8, and the
 * replacement marks of the lossy form.
 */
#include "run/batch_report_json.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/file_reports.h"

namespace korvane::run {
namespace {

using batch::BatchReport;

// A zero-byte saving is included to show that zero entries are kept in the savings array.
FileReport shrunk_report() {
  return testing::shrunk_report("/in/a \"quoted\" é.xlsx", 1000, 600,
                                {{TransformId::CalcChain, 300}, {TransformId::Shapes, 0}});
}

FileReport unchanged_report() {
  return testing::unchanged_report("/in/b.xlsx", 50, "already as small as this engine can make it");
}

TEST(BatchReportJsonTest, KeysInOrderPerOutcomeAndCompact) {
  BatchReport report;
  report.files = {shrunk_report(), unchanged_report(),
                  FileReport::failed("/in/c.xlsx", "not started: the run was stopped", StepReason::Stopped, 7)};
  report.total_before_bytes = 1057;
  report.total_after_bytes = 657;
  report.shrunk = 1;
  report.unchanged = 1;
  report.failed = 1;
  report.unreadable = {"/in/notes.txt: not a workbook (xlsx, xlsm, xltx, xltm)"};
  // 1.000000001 needs all of its digits to read back as the same double, which tests the shortest
  // to_chars form.
  report.elapsed_seconds = 1.000000001;
  auto json = batch_report_json(report);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json,
            R"j({"files":[)j"
            R"j({"path":"/in/a \"quoted\" é.xlsx","before_bytes":1000,"after_bytes":600,)j"
            R"j("savings":[{"id":"calc-chain","bytes":300},{"id":"shapes","bytes":0}],"outcome":"shrunk"},)j"
            R"j({"path":"/in/b.xlsx","before_bytes":50,"after_bytes":50,"savings":[],"outcome":"unchanged",)j"
            R"j("reason":"already as small as this engine can make it"},)j"
            R"j({"path":"/in/c.xlsx","before_bytes":7,"after_bytes":7,"savings":[],"outcome":"failed",)j"
            R"j("error":"not started: the run was stopped","why":"stopped"}],)j"
            R"j("total_before_bytes":1057,"total_after_bytes":657,"shrunk":1,"unchanged":1,"failed":1,)j"
            R"j("unreadable":["/in/notes.txt: not a workbook (xlsx, xlsm, xltx, xltm)"],)j"
            R"j("elapsed_seconds":1.000000001})j");
  // The last colon in the reply belongs to elapsed_seconds, so strtod from just after it reads the
  // written number, which must equal the double exactly.
  const std::size_t at = json->rfind(':');
  EXPECT_EQ(std::strtod(json->c_str() + at + 1, nullptr), report.elapsed_seconds);
}

TEST(BatchReportJsonTest, EmptyRun) {
  // A default report gives zero counts, empty arrays and a zero double written as 0.
  EXPECT_EQ(*batch_report_json(BatchReport{}),
            R"j({"files":[],"total_before_bytes":0,"total_after_bytes":0,"shrunk":0,"unchanged":0,"failed":0,)j"
            R"j("unreadable":[],"elapsed_seconds":0})j");
}

TEST(BatchReportJsonTest, APathThatIsNotUtf8FailsTheReply) {
  BatchReport report;
  // The first file is fine, but the second file's path fails the whole reply.
  report.files = {unchanged_report(), FileReport::failed("/in/\xff.xlsx", "x", StepReason::Other, 0)};
  auto json = batch_report_json(report);
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().display(), "JSON error: path contains invalid UTF-8 characters");
}

TEST(BatchReportJsonTest, TheLossyReportWritesEveryPathWithReplacementMarks) {
  BatchReport report;
  // The lone \xff and the cut-off sequence \xE2\x82 each become one U+FFFD, giving two marks
  // before /c.xlsx.
  report.files = {FileReport::failed("/in/\xff\xE2\x82/c.xlsx", "x", StepReason::Other, 0)};
  report.failed = 1;
  EXPECT_EQ(lossy_batch_report_json(report),
            R"j({"files":[{"path":"/in/)j" "\xEF\xBF\xBD\xEF\xBF\xBD" R"j(/c.xlsx","before_bytes":0,"after_bytes":0,)j"
            R"j("savings":[],"outcome":"failed","error":"x","why":"other"}],"total_before_bytes":0,"total_after_bytes":0,)j"
            R"j("shrunk":0,"unchanged":0,"failed":1,"unreadable":[],"elapsed_seconds":0})j");
}

}  // namespace
}  // namespace korvane::run
