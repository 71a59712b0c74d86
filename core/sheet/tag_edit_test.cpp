/*
 * Checks set_attribute and without_attribute against the exact raw text of the edited tags,
 * covering prefixed names, single quotes turned into double quotes, rejected attributes and
 * escaping. It also checks that an edited tag reads back with the values it was given.
 */
#include "sheet/tag_edit.h"

#include <gtest/gtest.h>

#include "testing/worksheet_runs.h"

namespace korvane::sheet {
namespace {

// Each case edits one tag and compares the whole raw text, without angle brackets; the event kind
// and qualified name must come through unchanged.
TEST(SetAttribute, ReplacesInPlaceOrAppends) {
  const struct {
    xml::EventKind kind;
    const char* tag;
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {xml::EventKind::StartTag, "cfRule type=\"cellIs\" priority=\"5\" dxfId=\"1\"", "priority", "3",
       "cfRule type=\"cellIs\" priority=\"3\" dxfId=\"1\""},
      {xml::EventKind::EmptyTag, "x14:cfRule type=\"expression\"", "priority", "2",
       "x14:cfRule type=\"expression\" priority=\"2\""},
      // x:priority is another attribute.
      {xml::EventKind::EmptyTag, "cfRule x:priority=\"9\"", "priority", "1", "cfRule x:priority=\"9\" priority=\"1\""},
      // Single-quoted values come out between double quotes, still well-formed.
      {xml::EventKind::StartTag, "conditionalFormatting a='say \"hi\"' sqref='A1'", "sqref", "A1:B2",
       "conditionalFormatting a=\"say &quot;hi&quot;\" sqref=\"A1:B2\""},
      // Rejected attributes (repeated, malformed) are dropped.
      {xml::EventKind::StartTag, "c a=\"1\" a=\"2\" b", "s", "4", "c a=\"1\" s=\"4\""},
      // The new value is escaped; other raw values are kept as written.
      {xml::EventKind::StartTag, "c t=\"&amp;\"", "v", "<&\">", "c t=\"&amp;\" v=\"&lt;&amp;&quot;&gt;\""},
  };
  for (const auto& c : cases) {
    const xml::OwnedEvent tag(c.kind, c.tag);
    const xml::OwnedEvent edited = set_attribute(tag.view(), c.name, c.value);
    EXPECT_EQ(edited.kind(), c.kind) << c.tag;
    EXPECT_EQ(edited.raw(), c.expected) << c.tag;
    // Checking the name against the source shows that a prefix such as x14: is kept.
    EXPECT_EQ(edited.name(), tag.name()) << c.tag;
  }
}

// Only priority goes: x:priority stays, single-quoted priority='2' goes as well, and in the last
// case the repeated a and the bare b are dropped as rejected.
TEST(WithoutAttribute, DropsOnlyTheExactName) {
  const struct {
    xml::EventKind kind;
    const char* tag;
    const char* expected;
  } cases[] = {
      {xml::EventKind::StartTag, "cfRule type=\"cellIs\" priority=\"5\" dxfId=\"1\"", "cfRule type=\"cellIs\" dxfId=\"1\""},
      {xml::EventKind::EmptyTag, "x14:cfRule x:priority=\"9\" priority='2'", "x14:cfRule x:priority=\"9\""},
      {xml::EventKind::StartTag, "cfRule a='say \"hi\"'", "cfRule a=\"say &quot;hi&quot;\""},
      {xml::EventKind::StartTag, "cfRule a=\"1\" a=\"2\" b priority=\"1\"", "cfRule a=\"1\""},
  };
  for (const auto& c : cases) {
    const xml::OwnedEvent tag(c.kind, c.tag);
    const xml::OwnedEvent edited = without_attribute(tag.view(), "priority");
    EXPECT_EQ(edited.kind(), c.kind) << c.tag;
    EXPECT_EQ(edited.raw(), c.expected) << c.tag;
  }
}

// Round trip: the edited text, wrapped as an empty tag and parsed again, must give a and b back,
// with b holding its new value.
TEST(SetAttribute, EditedTagsReadBackWithTheirValues) {
  const xml::OwnedEvent tag(xml::EventKind::StartTag, "c a='x\"y' b=\"1\"");
  const xml::OwnedEvent edited = set_attribute(tag.view(), "b", "2");
  const auto events = testing::events_of("<" + std::string(edited.raw()) + "/>");
  ASSERT_EQ(events.size(), 1u);
  // The raw value keeps the &quot; that replaced the '"' from the single-quoted original.
  EXPECT_EQ(events[0].view().attribute("a")->raw_value, "x&quot;y");
  EXPECT_EQ(events[0].view().attribute("b")->raw_value, "2");
}

}  // namespace
}  // namespace korvane::sheet
