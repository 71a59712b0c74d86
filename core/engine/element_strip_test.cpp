/*
 * Tests the strip and its proof on in-memory parts read through SplitStream. The strip and verify
 * helpers fix the part name, the element and default limits. The tests cover removal counts and
 * output bytes, exact copies, XML errors, white space joined around removed elements, refused
 * differences, cancellation through progress, and the per-event size limit.
 */
#include "engine/element_strip.h"

#include <gtest/gtest.h>

#include "testing/memory_stream.h"
#include "testing/split_stream.h"

namespace korvane::engine {
namespace {

using korvane::testing::SplitStream;
using korvane::testing::StringOutput;

struct Stripped {
  Result<std::uint64_t> removed;
  std::string text;
};

Stripped strip(const std::string& part, std::string_view element = "sheetDataSet") {
  SplitStream source(part, 7);
  StringOutput out;
  FunctionProgress progress;
  auto removed = strip_elements(source, out, element, "xl/externalLinks/externalLink1.xml", Limits{}, progress);
  return {std::move(removed), out.text};
}

Status verify(const std::string& source_text, const std::string& candidate_text) {
  SplitStream source(source_text, 5);
  SplitStream candidate(candidate_text, 3);
  FunctionProgress progress;
  return verify_stripped(source, candidate, "sheetDataSet", "link.xml", Limits{}, progress);
}

TEST(StripElementsTest, RemovesEveryOutermostElementWithItsContent) {
  const std::string part =
      "<?xml version=\"1.0\"?>\r\n<externalLink><externalBook>\n"
      "  <sheetDataSet><sheetData><x:sheetDataSet/></sheetData></sheetDataSet>\n"
      "  <x:sheetDataSet a=\"1\"><row/></x:sheetDataSet>\n"
      "  <sheetDataSet/>\n"
      "  <!-- kept --><![CDATA[<kept>]]>&amp;\n"
      "</externalBook></externalLink>";
  // Three outermost removals: the first sheetDataSet, whose nested x:sheetDataSet is not counted,
  // the prefixed one with an attribute, and the empty one; the two spaces before each removed
  // element and the newline after it remain.
  const Stripped result = strip(part);
  ASSERT_TRUE(result.removed.ok()) << result.removed.error().display();
  EXPECT_EQ(*result.removed, 3u);
  EXPECT_EQ(result.text,
            "<?xml version=\"1.0\"?>\r\n<externalLink><externalBook>\n"
            "  \n  \n  \n  <!-- kept --><![CDATA[<kept>]]>&amp;\n"
            "</externalBook></externalLink>");
  EXPECT_TRUE(verify(part, result.text).ok());
}

TEST(StripElementsTest, APartWithoutTheElementIsCopiedExactly) {
  // The byte order mark, the single-quoted attribute and the processing instruction must come
  // through byte for byte.
  const std::string part = "\xEF\xBB\xBF<a><b c='1'/>text<?pi x?></a>";
  const Stripped result = strip(part);
  ASSERT_TRUE(result.removed.ok());
  EXPECT_EQ(*result.removed, 0u);
  EXPECT_EQ(result.text, part);
  EXPECT_TRUE(verify(part, part).ok());
}

TEST(StripElementsTest, Errors) {
  // The part ends with depth 1, inside the opened sheetDataSet.
  const Stripped open = strip("<a><sheetDataSet><row>");
  EXPECT_EQ(open.removed.error().display(),
            "invalid package: XML in xl/externalLinks/externalLink1.xml: the part ends inside a sheetDataSet");
  // The stray end tag is reported by the reader as ill-formed, prefixed with the part name.
  const Stripped stray = strip("<a></a></b>");
  ASSERT_FALSE(stray.removed.ok());
  EXPECT_TRUE(stray.removed.error().display().starts_with(
      "invalid package: XML in xl/externalLinks/externalLink1.xml: ill-formed document: "))
      << stray.removed.error().display();
  // End names are not compared.
  EXPECT_TRUE(strip("<a><b></c></a>").removed.ok());
}

TEST(VerifyStrippedTest, WhiteSpaceAroundARemovedElement) {
  // In the first pair, the source's blank "\n  " consumes the candidate's joined "\n  \n"; in the
  // second, nothing follows "word" on either side.
  EXPECT_TRUE(verify("<a>\n  <sheetDataSet/>\n</a>", "<a>\n  \n</a>").ok());
  EXPECT_TRUE(verify("<a>word<sheetDataSet/></a>", "<a>word</a>").ok());
  // The source text "word" is not blank, so it must equal the candidate's joined "word\n" exactly,
  // and it does not.
  const Status joined = verify("<a>word<sheetDataSet/>\n</a>", "<a>word\n</a>");
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error().display(),
            "verification failed: link.xml: candidate differs from the original beyond the removed sheetDataSet");
}

TEST(VerifyStrippedTest, RefusesAnyOtherDifference) {
  EXPECT_FALSE(verify("<a><b/></a>", "<a><c/></a>").ok());
  EXPECT_FALSE(verify("<a><b/></a>", "<a><b/><b/></a>").ok());
  // The candidate lacks the kept <b/> as well as the removed element.
  EXPECT_FALSE(verify("<a><sheetDataSet/><b/></a>", "<a></a>").ok());
  // A broken candidate fails with the candidate reader's error under the part name.
  const Status broken = verify("<a/>", "<a");
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().display().starts_with("invalid package: XML in link.xml: ")) << broken.error().display();
}

// 5002 events; the first report returns false, so the strip stops after one report with a total of
// 0.
TEST(StripElementsTest, HeartbeatEvery4096EventsAndStop) {
  std::string part = "<a>";
  for (int i = 0; i < 5000; ++i) part += "<b/>";
  part += "</a>";
  SplitStream source(part, 1000);
  StringOutput out;
  int reports = 0;
  FunctionProgress progress([&](const Progress& report) {
    EXPECT_EQ(report.stage, Stage::Writing);
    EXPECT_EQ(report.total, 0u);
    ++reports;
    return false;
  });
  const auto result = strip_elements(source, out, "sheetDataSet", "p.xml", Limits{}, progress);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "operation cancelled");
  EXPECT_EQ(reports, 1);
}

TEST(StripElementsTest, OneEventPastTheHeldPartSizeIsAResourceLimit) {
  Limits limits;
  limits.metadata_part_bytes = 64;
  // The 200-character text event alone exceeds the 64-byte limit.
  const std::string part = "<externalLink><v>" + std::string(200, 'x') + "</v></externalLink>";
  SplitStream source(part, 16);
  StringOutput out;
  FunctionProgress progress;
  const auto stripped = strip_elements(source, out, "sheetDataSet", "l.xml", limits, progress);
  ASSERT_FALSE(stripped.ok());
  EXPECT_EQ(stripped.error().display(), "resource limit exceeded: XML event size in l.xml");

  // Fresh streams are needed because the first pass consumed its source; the verify pass hits the
  // limit on the source side.
  SplitStream again(part, 16), candidate(part, 16);
  const Status verified = verify_stripped(again, candidate, "sheetDataSet", "l.xml", limits, progress);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error().display(), "resource limit exceeded: XML event size in l.xml");
}

}  // namespace
}  // namespace korvane::engine
