/*
 * Tests the helpers the XML passes share: three ways to split a qualified name, which texts count
 * as blank, how reader failures become part errors, the two option presets built from Limits, and
 * the stop check that polls progress. In first_error the reader reads a stream handed out 3 bytes
 * at a time, so events span several refills.
 */
#include "support/xml/xml_pass.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/split_stream.h"

namespace korvane::xml {
namespace {

// local_name and name_prefix cut at the first colon and name_after_last_colon at the last, so only
// names with two colons tell them apart; an empty side gives an empty result.
TEST(XmlPass, NameSplits) {
  const struct {
    std::string_view qualified;
    std::string_view local;
    std::string_view prefix;
    std::string_view after_last_colon;
  } cases[] = {
      {"cols", "cols", "", "cols"},
      {"x:cols", "cols", "x", "cols"},
      // Two colons: the splits part ways.
      {"a:b:cols", "b:cols", "a", "cols"},
      {":cols", "cols", "", "cols"},
      {"x:", "", "x", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(local_name(c.qualified), c.local) << c.qualified;
    EXPECT_EQ(name_prefix(c.qualified), c.prefix) << c.qualified;
    EXPECT_EQ(name_after_last_colon(c.qualified), c.after_last_colon) << c.qualified;
  }
  // The passes' reader takes a name with two colons, so the split chosen
  // shows: the styles part and the element strip pass over both prefixes.
  Reader reader(std::string_view("<a:b:cols/>"), ReaderOptions::worksheet());
  // The worksheet reader takes the two-colon name, and name() returns it whole.
  const auto tag = reader.next();
  ASSERT_TRUE(tag.ok());
  EXPECT_EQ(tag->name(), "a:b:cols");
}

// Only a Text event can be blank: UTF-8 space characters count, but a cut-short sequence or a
// stray byte at or above 0x80 makes the text non-blank.
TEST(XmlPass, BlankText) {
  const struct {
    EventKind kind;
    std::string_view raw;
    bool blank;
  } cases[] = {
      {EventKind::Text, " \t\r\n", true},
      {EventKind::Text, "\xC2\xA0\xE3\x80\x80", true},  // no-break and ideographic space
      {EventKind::Text, "", true},
      {EventKind::Text, " x ", false},
      {EventKind::Text, " \xC2", false},  // cut short
      {EventKind::Text, "\x85", false},   // U+0085's number as a byte is not UTF-8
      {EventKind::CData, " ", false},
      {EventKind::Comment, " ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_blank_text(Event(c.kind, c.raw)), c.blank) << kind_name(c.kind) << " '" << c.raw << "'";
  }
}

// Syntax, IllFormed and Io failures become InvalidPackage, with the reader's text after the part's
// name; TooLarge and TooDeep become ResourceLimit and name the limit instead of quoting the
// reader.
TEST(XmlPass, PartErrors) {
  const struct {
    XmlError::Kind kind;
    Error::Kind expected;
    std::string_view detail;
  } cases[] = {
      {XmlError::Kind::Syntax, Error::Kind::InvalidPackage, "worksheet XML in p.xml: reader text"},
      {XmlError::Kind::IllFormed, Error::Kind::InvalidPackage, "worksheet XML in p.xml: reader text"},
      {XmlError::Kind::Io, Error::Kind::InvalidPackage, "worksheet XML in p.xml: reader text"},
      {XmlError::Kind::TooLarge, Error::Kind::ResourceLimit, "XML event size in p.xml"},
      {XmlError::Kind::TooDeep, Error::Kind::ResourceLimit, "XML nesting depth in p.xml"},
  };
  for (const auto& c : cases) {
    const Error error = part_error("worksheet XML", "p.xml", XmlError{c.kind, "reader text"});
    EXPECT_EQ(error.kind(), c.expected) << c.detail;
    EXPECT_EQ(error.detail(), c.detail);
  }
  EXPECT_EQ(part_error("table XML", "t.xml", XmlError{XmlError::Kind::Syntax, "x"}).detail(), "table XML in t.xml: x");
}

// The first error of reading `text` in pieces of 3 bytes, if any.
std::optional<XmlError::Kind> first_error(std::string_view text, const ReaderOptions& options) {
  testing::SplitStream stream(text, 3);
  Reader reader(stream, options);
  for (;;) {
    const auto event = reader.next();
    // The first failure ends the read; EndOfInput with no failure gives nullopt.
    if (!event.ok()) return event.error().kind;
    if (event->kind() == EventKind::EndOfInput) return std::nullopt;
  }
}

// With metadata_part_bytes at 16, the 19-byte empty tag is too large in both presets. Only the
// paired options check end names and depth, so three open elements against a cap of 2 fail there
// alone. Neither preset rejects `--` in a comment.
TEST(XmlPass, ReaderOptionsAndTheirCaps) {
  Limits limits;
  limits.metadata_part_bytes = 16;
  limits.xml_depth = 2;
  const ReaderOptions capped = capped_pass_options(limits);
  const ReaderOptions paired = paired_pass_options(limits);
  const struct {
    const char* what;
    std::string_view text;
    std::optional<XmlError::Kind> capped;
    std::optional<XmlError::Kind> paired;
  } cases[] = {
      {"within the caps", "\xEF\xBB\xBF<a><b/><!-- -- --></a>", std::nullopt, std::nullopt},
      {"an end tag that names another element", "<a><b></a></b>", std::nullopt, XmlError::Kind::IllFormed},
      {"one element deeper than the cap", "<a><b><c></c></b></a>", std::nullopt, XmlError::Kind::TooDeep},
      {"one event longer than a held part", "<a b=\"0123456789\"/>", XmlError::Kind::TooLarge,
       XmlError::Kind::TooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_error(c.text, capped), c.capped) << c.what;
    EXPECT_EQ(first_error(c.text, paired), c.paired) << c.what;
  }
  // The byte-order mark is kept, so that the events write the part back.
  EXPECT_FALSE(capped.skip_byte_order_mark);
  EXPECT_FALSE(paired.skip_byte_order_mark);
}

TEST(XmlPass, StopCheckAsksEvery4096thEvent) {
  std::vector<Progress> asked;
  // Answering false stops the walk: the first question goes on, the second stops.
  FunctionProgress progress([&](const Progress& report) {
    asked.push_back(report);
    return asked.size() < 2;  // stop at the second question
  });
  StopCheck stop_check("xl/worksheets/sheet1.xml", Stage::Writing, progress);
  std::uint64_t stopped_at = 0;
  std::uint64_t intervals = 0;
  for (std::uint64_t event = 1; event <= 3 * kPassProgressInterval && stopped_at == 0; ++event) {
    if (stop_check.stops()) stopped_at = event;
    if (stop_check.at_interval()) ++intervals;
  }
  // One question comes every kPassProgressInterval events, so the walk ends at the second
  // interval, after at_interval held twice. Each report names the part and stage, with done and
  // total left at 0.
  EXPECT_EQ(stopped_at, 2 * kPassProgressInterval);
  EXPECT_EQ(stop_check.events(), 2 * kPassProgressInterval);
  EXPECT_EQ(intervals, 2u);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.front().part, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(asked.front().stage, Stage::Writing);
  EXPECT_EQ(asked.front().done, 0u);
  EXPECT_EQ(asked.front().total, 0u);
}

}  // namespace
}  // namespace korvane::xml
