/*
 * Tests the rule reading by turning small XML texts into events with the worksheet reader options.
 * It then compares the rules found with the expected types, bodies, priorities and constancy. It
 * also checks cf_priority, is_constant_formula_text and mergeable on their own, and that
 * serialize_events writes back each event kind.
 */
#include "sheet/cf_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {
namespace {

// Reads until end of input or a failed read; a failure is reported and ends the list with the
// events read so far.
std::vector<xml::OwnedEvent> events_of(std::string_view xml_text) {
  xml::Reader reader(xml_text, xml::ReaderOptions::worksheet());
  std::vector<xml::OwnedEvent> events;
  while (true) {
    auto event = reader.next();
    EXPECT_TRUE(event.ok()) << xml_text;
    if (!event || event->kind() == xml::EventKind::EndOfInput) return events;
    events.emplace_back(*event);
  }
}

std::vector<CfRule> rules_of(std::string_view xml_text) { return cf_rules(events_of(xml_text)); }

TEST(CfRules, RulesInDocumentOrderWithoutTheBlockAroundThem) {
  const auto rules = rules_of(
      "<conditionalFormatting sqref=\"A1:A5\">\n  <cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" "
      "operator=\"greaterThan\"><formula>5</formula></cfRule>\n  <cfRule type=\"expression\" priority=\"1\">"
      "<formula>A1&gt;2</formula></cfRule>\n</conditionalFormatting>");
  ASSERT_EQ(rules.size(), 2u);
  // The expected body keeps the written attribute order and drops only priority="2", which becomes
  // the priority field.
  EXPECT_EQ(rules[0], (CfRule{"cellIs", "<cfRule type=\"cellIs\" dxfId=\"0\" operator=\"greaterThan\">"
                                        "<formula>5</formula></cfRule>", 2, true}));
  EXPECT_TRUE(rules[0].mergeable());
  EXPECT_EQ(rules[1].type, "expression");
  EXPECT_EQ(rules[1].body, "<cfRule type=\"expression\"><formula>A1&gt;2</formula></cfRule>");
  EXPECT_FALSE(rules[1].constant);  // the formula holds a reference event
  EXPECT_FALSE(rules[1].mergeable());
}

TEST(CfRules, BodiesIgnorePriorityAndHowTheRuleTagWasWritten) {
  const auto a = rules_of("<cfRule type=\"cellIs\" priority=\"1\" dxfId=\"3\"><formula>1</formula></cfRule>");
  // Spacing, quote style and priority differ from a, yet the rebuilt tag makes the bodies equal.
  const auto b = rules_of("<cfRule  type='cellIs'   dxfId='3' priority='7'><formula>1</formula></cfRule>");
  // Attribute order is kept in the rebuilt tag, so reordering changes the body.
  const auto reordered = rules_of("<cfRule dxfId=\"3\" type=\"cellIs\"><formula>1</formula></cfRule>");
  // Child tags are kept as written, so extra space inside <formula  > changes the body.
  const auto child_differs = rules_of("<cfRule type=\"cellIs\" dxfId=\"3\"><formula  >1</formula></cfRule>");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].priority, 1u);
  EXPECT_EQ(b[0].priority, 7u);
  EXPECT_EQ(a[0].body, b[0].body);
  EXPECT_NE(a[0].body, reordered[0].body);
  EXPECT_NE(a[0].body, child_differs[0].body);
  // A prefixed priority is another attribute and stays; a malformed or
  // repeated attribute is left out of the rebuilt tag.
  EXPECT_EQ(rules_of("<cfRule x:priority=\"1\" type=\"a\" type=\"b\"/>")[0].body,
            "<cfRule x:priority=\"1\" type=\"a\"/>");
}

TEST(CfRules, ValuesFromSingleQuotesStayOneValue) {
  // The double quotes inside the single-quoted value are written back as &quot;, so the value
  // cannot split into a second attribute.
  const auto single = rules_of("<cfRule type='containsText' text='x\" dxfId=\"1' priority='1'/>");
  const auto double_quoted = rules_of("<cfRule type=\"containsText\" text=\"x\" dxfId=\"1\" priority=\"1\"/>");
  const auto escaped = rules_of("<cfRule type=\"containsText\" text=\"x&quot; dxfId=&quot;1\"/>");
  ASSERT_EQ(single.size(), 1u);
  ASSERT_EQ(double_quoted.size(), 1u);
  EXPECT_EQ(single[0].body, "<cfRule type=\"containsText\" text=\"x&quot; dxfId=&quot;1\"/>");
  EXPECT_NE(single[0].body, double_quoted[0].body);
  EXPECT_EQ(single[0].body, escaped[0].body);
  // The rebuilt tag reads back as one tag with the value it had.
  const auto reread = events_of(single[0].body);
  ASSERT_EQ(reread.size(), 1u);
  EXPECT_EQ(attr(reread[0].view(), "text"), "x\" dxfId=\"1");
  EXPECT_EQ(attr(reread[0].view(), "dxfId"), std::nullopt);
}

TEST(CfRules, Priorities) {
  EXPECT_EQ(rules_of("<cfRule type=\"cellIs\"/>")[0].priority, 0u);
  EXPECT_EQ(rules_of("<cfRule priority=\"abc\"/>")[0].priority, 0u);
  // A leading plus sign is accepted.
  EXPECT_EQ(rules_of("<cfRule priority=\"+12\"/>")[0].priority, 12u);
  // White space before the number is skipped by every reader; after it,
  // some reader refuses the number.
  EXPECT_EQ(rules_of("<cfRule priority=\" 2\"/>")[0].priority, 2u);
  EXPECT_EQ(rules_of("<cfRule priority=\"2 \"/>")[0].priority, 0u);
  // References yield a tab before and a line feed after the number; the trailing white space makes
  // it refused.
  EXPECT_EQ(rules_of("<cfRule priority=\"&#9;2&#10;\"/>")[0].priority, 0u);
  const struct {
    std::string_view text;
    std::optional<std::uint32_t> priority;
  } cases[] = {{"7", 7}, {" \t\r\n7", 7}, {" \t\r\n7 ", std::nullopt}, {"+7", 7}, {"2 3", std::nullopt},
               {"-1", std::nullopt},
               {"", std::nullopt}, {" ", std::nullopt}, {"2x", std::nullopt}, {"\xC2\xA0" "2", std::nullopt},
               {"4294967296", std::nullopt}};
  // Among the cases: "-1" is refused, "4294967296" exceeds 32 bits, and a no-break space is not
  // white space.
  for (const auto& c : cases) EXPECT_EQ(cf_priority(c.text), c.priority) << c.text;
}

TEST(CfRules, ConstantFormulas) {
  const struct {
    const char* formulas;
    bool constant;
  } cases[] = {
      {"<formula>5</formula><formula> -2.5e3 </formula>", true},
      {"<formula>\"word\"</formula>", true},
      {"<formula>inf</formula><formula>NaN</formula><formula>TRUE</formula>", true},
      {"<formula/>", true},
      {"<formula></formula>", true},
      {"<x:formula>A1</x:formula>", false},
      {"<formula>A1</formula>", false},
      {"<formula>$B$2</formula>", false},
      {"<formula> </formula>", false},
      {"<formula>&#65;</formula>", false},
      {"<formula><![CDATA[1]]></formula>", false},
      {"<formula>1<!-- c -->2</formula>", true},  // each text piece on its own
      {"<f>A1</f>", true},                         // no formula element at all
      {"<formula>1</formula><dxf>A1</dxf>", true},  // text outside a formula
  };
  for (const auto& c : cases) {
    // Each case is wrapped in one cellIs rule, so exactly one rule is expected.
    const auto rules = rules_of(std::string("<cfRule type=\"cellIs\">") + c.formulas + "</cfRule>");
    ASSERT_EQ(rules.size(), 1u) << c.formulas;
    EXPECT_EQ(rules[0].constant, c.constant) << c.formulas;
  }
}

TEST(CfRules, ConstantFormulaText) {
  // Each passes a different check: numbers with a sign, point or exponent, infinity in any case,
  // quoted strings with no inner quote, and a boolean.
  for (const char* text : {"0", "+1", "-.5", "5.", "1E+10", " 3 ", "infinity", "-INF", "\"\"", "\"a b\"", "False"}) {
    EXPECT_TRUE(is_constant_formula_text(text)) << text;
  }
  // A lone quote, "1e", "0x10" and "yes" fail each check in turn.
  for (const char* text : {"", " ", ".", "e5", "1e", "1.2.3", "\"", "\"a\"b\"", "\"abc", "x", "yes", "A1", "0x10"}) {
    EXPECT_FALSE(is_constant_formula_text(text)) << text;
  }
}

TEST(CfRules, OpenAndEmptyRules) {
  // An empty-element rule is emitted at once and leaves an open rule open.
  const auto rules = rules_of(
      "<conditionalFormatting><cfRule type=\"cellIs\" priority=\"1\"><formula>1</formula>"
      "<cfRule type=\"containsBlanks\" priority=\"2\"/></cfRule></conditionalFormatting>");
  ASSERT_EQ(rules.size(), 2u);
  // The empty rule comes first because it finishes before the outer rule's end tag; its body lacks
  // priority.
  EXPECT_EQ(rules[0].body, "<cfRule type=\"containsBlanks\"/>");
  EXPECT_TRUE(rules[0].mergeable());
  EXPECT_EQ(rules[1].type, "cellIs");

  // A rule without its end tag yields nothing; a second start tag discards the first.
  EXPECT_TRUE(rules_of("<conditionalFormatting><cfRule type=\"cellIs\"><formula>1</formula>"
                       "</conditionalFormatting>")
                  .empty());
  const auto restarted = rules_of("<cfRule type=\"a\"><cfRule type=\"b\"></cfRule>");
  ASSERT_EQ(restarted.size(), 1u);
  // Rule "a" was discarded with its events, so the body holds only rule "b" and the one end tag.
  EXPECT_EQ(restarted[0].body, "<cfRule type=\"b\"></cfRule>");
}

TEST(CfRules, Mergeable) {
  EXPECT_TRUE((CfRule{"notContainsErrors", "", 0, true}).mergeable());
  EXPECT_FALSE((CfRule{"cellIs", "", 0, false}).mergeable());
  // Type names are compared with their case.
  EXPECT_FALSE((CfRule{"CellIs", "", 0, true}).mergeable());
  EXPECT_FALSE((CfRule{"", "", 0, true}).mergeable());
  // A constant rule whose type is not listed is not mergeable.
  EXPECT_FALSE((CfRule{"expression", "", 0, true}).mergeable());
}

TEST(CfRules, SerializeWritesEveryKindAndRepairsUtf8) {
  std::vector<xml::OwnedEvent> events = events_of(
      "<a x=\"1\"><b/>t&amp;<![CDATA[c]]><!--m--><?pi d?></a>");
  // A Text event built directly around a lone 0xFF byte, which is not valid UTF-8.
  events.emplace_back(xml::EventKind::Text, std::string("\xFF"));
  // The element, empty tag, text, CDATA, comment and processing instruction are written back as
  // markup. The bad byte comes out as the three bytes of U+FFFD.
  EXPECT_EQ(serialize_events(events), "<a x=\"1\"><b/>t&amp;<![CDATA[c]]><!--m--><?pi d?></a>\xEF\xBF\xBD");
}

}  // namespace
}  // namespace korvane::sheet
