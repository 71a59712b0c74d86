/*
 * Tests for the defined-names reduction and the tag reader it relies on. The first tests cover the
 * tokenizer's spans and errors, and the dead-target rule case by case. The rest run the whole plan
 * through a small fixture that holds one workbook part and reduces the result to the new part
 * text, so each case compares text before and after. Later tests cover parts that are skipped
 * rather than failed, malformed parts that fail, the memory budget for the rewritten bytes and the
 * compressed-size savings estimate.
 */
#include "transforms/defined_names.h"

#include <gtest/gtest.h>

#include "testing/workbook_fixtures.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

using korvane::testing::member;
using namespace defined_names;

// The prologue, the comment and the DOCTYPE give no tag, and a '>' inside a quoted attribute value
// does not end its tag. White space after the '/' of an empty tag or before the '>' of an end tag
// is accepted, and text_in returns each tag's span as written.
TEST(WorkbookTagsTest, NamesOffsetsAndKinds) {
  const std::string text = "<?xml v='1'?><!-- <no> --><a x='>'><b:c/ ><!DOCTYPE d></b:c ><e/></a>";
  const auto found = tags(text, "xl/workbook.xml");
  ASSERT_TRUE(found.ok());
  std::vector<std::string> seen;
  for (const Tag& tag : *found) {
    seen.push_back(std::string(tag.name) + (tag.closing ? " end" : "") + (tag.empty ? " empty" : "") + " " +
                   std::string(tag.text_in(text)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a <a x='>'>", "b:c empty <b:c/ >", "b:c end </b:c >",
                                            "e empty <e/>", "a end </a>"}));
  // local_name drops the prefix, so b:c compares as c.
  EXPECT_EQ((*found)[1].local_name(), "c");
}

TEST(WorkbookTagsTest, Errors) {
  // Each way for the text to end inside a construct has its own message; a lone '<' at the end
  // counts as an unterminated tag.
  const std::pair<const char*, const char*> cases[] = {
      {"<a/><!-- open", "invalid package: unterminated XML comment"},
      {"<?xml version='1.0'", "invalid package: unterminated XML prologue"},
      {"<a b='>", "invalid package: unterminated XML tag"},
      {"<a/><", "invalid package: unterminated XML tag"},
  };
  for (const auto& [text, message] : cases) {
    const auto found = tags(text, "xl/workbook.xml");
    ASSERT_FALSE(found.ok()) << text;
    EXPECT_EQ(found.error().display(), message);
  }
}

TEST(DeadTargetTest, OnlyDeletedRangesAfterTheLastBang) {
  // The table fixes the rule. Only what follows the last '!' is judged, and it must be #REF!
  // alone, with an optional '$' ahead, matched case-sensitively; a range with one live side, a
  // call, arithmetic or any trailing text keeps the entry. Quoted constants are cut out before
  // judging: "#REF!" alone stays, while a constant ahead of the reference, or inside it, does not
  // save it. An unpaired quote after the reference leaves it dead too.
  const std::pair<const char*, bool> cases[] = {
      {"#REF!", true},
      {"Sheet1!#REF!", true},
      {"'My Sheet'!#REF!:#REF!", true},
      {"Sheet1!$#REF!", true},
      {"[1]Sheet1!#REF!", true},
      {"Sheet1!$A$1,Sheet2!#REF!", true},
      {"#REF!$A$1", false},
      {"Sheet1!$A$1:#REF!", false},
      {"SUM(Sheet1!#REF!)", false},
      {"#REF!+1", false},
      {"\"#REF!\"", false},
      {"\"a\"&Sheet1!#REF!", true},
      {"Sheet1!#REF! \"unpaired", true},
      {"#ref!", false},
      {"Sheet1!$A$1", false},
      {"", false},
      {"Sheet1!", false},
      {"Sheet1!#RE\"x\"F!", true},  // a constant cut out joins what is on either side
      {"Sheet1!##REF!", false},
      {"Sheet1!#RE#REF!", false},
      {"Sheet1!#REF!#RE", false},
      {"(Sheet1!$A$1)!#REF!", false},
      {"Sheet1!#REF!(", false},
  };
  for (const auto& [text, dead] : cases) EXPECT_EQ(is_dead_target(text), dead) << text;
}

// Holds the pieces of a PlanContext so that a test can change one and plan again: the part text,
// the limits, the workbook part name or the budget. memory stays null unless a test sets a budget,
// and the source lists the one member xl/workbook.xml.
struct Workbook {
  SourceWorkbook source = korvane::testing::workbook_with({member("xl/workbook.xml")});
  PartMap parts;
  Limits limits;
  SheetScans sheets;
  styles::FormatSet invisible;
  MemoryBudget* memory = nullptr;

  explicit Workbook(std::string text) { parts["xl/workbook.xml"] = std::move(text); }
  Result<std::vector<Edit>> plan() const {
    return DefinedNames().plan({source, parts, limits, sheets, invisible, memory});
  }
  // The new workbook text, or "unchanged" when there is no edit.
  std::string cut() const {
    const auto edits = plan();
    EXPECT_TRUE(edits.ok()) << edits.error().display();
    if (!edits.ok() || edits->empty()) return "unchanged";
    // A cut is exactly one Replace of the workbook part; std::get throws if the action is of
    // another kind.
    EXPECT_EQ(edits->size(), 1u);
    EXPECT_EQ((*edits)[0].part, source.workbook_part);
    return std::get<Edit::Replace>((*edits)[0].action).bytes;
  }
};

// A removed entry takes one run of adjoining white space with it, so the remaining lines keep
// their indentation. When every entry dies, the definedNames element goes too, with its own
// leading white space. An empty definedNames, a #REF!+1 formula and entries without a name all
// stay.
TEST(DefinedNamesTest, CutsDeadEntries) {
  struct Case {
    const char* label;
    std::string before;
    std::string after;
  };
  // Built-in names stay whatever the case of their _xlnm. prefix, and prefixed elements match by
  // local name. Text inside comments and processing instructions is never taken for tags. An
  // entry's end is found by depth, so nested elements named definedNames or definedName do not
  // close it early.
  const Case cases[] = {
      {"no defined names", "<workbook><sheets/></workbook>", "unchanged"},
      {"empty element", "<workbook><definedNames/></workbook>", "unchanged"},
      {"one of three dead",
       "<workbook>\n  <definedNames>\n    <definedName name=\"a\">Sheet1!$A$1</definedName>\n"
       "    <definedName name=\"b\">Sheet1!#REF!</definedName>\n    <definedName name=\"c\">#REF!+1</definedName>\n"
       "  </definedNames>\n</workbook>",
       "<workbook>\n  <definedNames>\n    <definedName name=\"a\">Sheet1!$A$1</definedName>\n"
       "    <definedName name=\"c\">#REF!+1</definedName>\n  </definedNames>\n</workbook>"},
      {"all dead",
       "<workbook>\n  <sheets/>\n  <definedNames>\n    <definedName name=\"a\">#REF!</definedName>\n"
       "    <definedName name='b'>Sheet2!#REF!</definedName>\n  </definedNames>\n  <calcPr/>\n</workbook>",
       "<workbook>\n  <sheets/>\n  <calcPr/>\n</workbook>"},
      {"built-in names stay",
       "<workbook><definedNames><definedName name=\"_xlnm.Print_Area\">#REF!</definedName>"
       "<definedName name=\"_XLNM.Criteria\">#REF!</definedName><definedName name=\"x\">#REF!</definedName>"
       "</definedNames></workbook>",
       "<workbook><definedNames><definedName name=\"_xlnm.Print_Area\">#REF!</definedName>"
       "<definedName name=\"_XLNM.Criteria\">#REF!</definedName></definedNames></workbook>"},
      {"prefixed entries",
       "<x:workbook><x:definedNames><x:definedName name=\"a\">#REF!</x:definedName><x:definedName name=\"b\"/>"
       "</x:definedNames></x:workbook>",
       "<x:workbook><x:definedNames><x:definedName name=\"b\"/></x:definedNames></x:workbook>"},
      {"comments and instructions are skipped",
       "<?xml version=\"1.0\"?><workbook><!-- <definedNames> --><definedNames><?pi <x>?>"
       "<definedName name=\"a\">#REF!</definedName><definedName>A1</definedName></definedNames></workbook>",
       "<?xml version=\"1.0\"?><workbook><!-- <definedNames> --><definedNames><?pi <x>?>"
       "<definedName>A1</definedName></definedNames></workbook>"},
      {"nested elements of either name",
       "<workbook><definedNames><definedName name=\"a\">A<definedNames/><definedNames></definedNames>"
       "<definedName>B</definedName>!$A$1</definedName><definedName>#REF!</definedName></definedNames></workbook>",
       "<workbook><definedNames><definedName name=\"a\">A<definedNames/><definedNames></definedNames>"
       "<definedName>B</definedName>!$A$1</definedName></definedNames></workbook>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Workbook(c.before).cut(), c.after) << c.label;
}

// Parts the reduction cannot read give no edit rather than an error: a workbook_part name with no
// held text, text that is not UTF-8, and a part larger than limits.workbook_part_bytes.
TEST(DefinedNamesTest, UnreadablePartsAreLeftAlone) {
  Workbook missing("<workbook/>");
  missing.source.workbook_part = "xl/book.xml";
  EXPECT_EQ(missing.cut(), "unchanged");
  EXPECT_EQ(Workbook("<definedNames><definedName>#REF!\xFF</definedName></definedNames>").cut(), "unchanged");
  Workbook large("<definedNames><definedName>#REF!</definedName></definedNames>");
  large.limits.workbook_part_bytes = 10;
  EXPECT_EQ(large.cut(), "unchanged");
  // The limit is inclusive: set to the exact size of the only held part, it lets the dead entry be
  // cut again.
  large.limits.workbook_part_bytes = large.parts.begin()->second.size();
  EXPECT_NE(large.cut(), "unchanged");
}

// Structural errors fail the plan instead: a tokenizer error anywhere in the part, even after the
// names, or a definedNames or definedName left open. End tags match by full name, so x:definedName
// is not closed by </definedName>.
TEST(DefinedNamesTest, MalformedWorkbooksFail) {
  const std::pair<const char*, const char*> cases[] = {
      {"<workbook><sheets/><!-- never closed</workbook>", "invalid package: unterminated XML comment"},
      {"<workbook><definedNames><definedName>#REF!</definedName></workbook>",
       "invalid package: unterminated element in the workbook part"},
      {"<workbook><definedNames><definedName>#REF!</definedNames></workbook>",
       "invalid package: unterminated element in the workbook part"},
      {"<x:definedNames><x:definedName>#REF!</definedName></x:definedNames>",
       "invalid package: unterminated element in the workbook part"},
      {"<definedNames><definedName>#REF!</definedName><definedNames></definedNames>",
       "invalid package: unterminated element in the workbook part"},
      {"<definedNames><definedName>#REF!</definedName></definedNames><a b='>",
       "invalid package: unterminated XML tag"},
  };
  for (const auto& [text, message] : cases) {
    const auto edits = Workbook(text).plan();
    ASSERT_FALSE(edits.ok()) << text;
    EXPECT_EQ(edits.error().display(), message);
  }
}

// The new bytes are counted against the workbook's budget before they are
// made; the tags and entries are walked, never listed.
TEST(DefinedNamesTest, DeadEntriesAndNewBytesAreHeldWithinTheBudget) {
  Workbook book("<workbook><definedNames><definedName>#REF!</definedName><definedName>A1</definedName>"
                "</definedNames></workbook>");
  // kept is the length of the rewritten text, which is the input without its dead entry.
  const std::size_t kept = std::string_view("<workbook><definedNames><definedName>A1</definedName>"
                                            "</definedNames></workbook>").size();
  // One byte under that ceiling fails and the exact size passes, so the new bytes are charged at
  // their full length. In both cases the budget reads zero afterwards, so nothing stays held once
  // the plan returns.
  const struct {
    std::uint64_t ceiling;
    const char* outcome;
  } cases[] = {
      {kept - 1, "resource limit exceeded: held bytes: new bytes of xl/workbook.xml"},
      {kept, "ok"},
  };
  for (const auto& c : cases) {
    MemoryBudget budget(c.ceiling);
    book.memory = &budget;
    const auto edits = book.plan();
    EXPECT_EQ(edits.ok() ? "ok" : edits.error().display(), c.outcome);
    EXPECT_EQ(budget.used(), 0u);
  }
}

// The estimate turns bytes cut from the part into compressed bytes at the member's ratio, here
// 2,500 of 10,000.
TEST(RewriteSavingsTest, ScalesTheCutByTheCompressionRatio) {
  Workbook workbook("");
  workbook.source.members[0].size = 10'000;
  workbook.source.members[0].compressed_size = 2'500;
  const PlanContext context{workbook.source, workbook.parts, workbook.limits, workbook.sheets, workbook.invisible};
  const DefinedNames names;
  EXPECT_EQ(names.estimated_rewrite_savings(context, {}), 0u);
  // Only the 9,000-byte replacement adds to the total: (10,000 − 9,000) × 2,500 / 10,000 = 250.
  // The larger replacement, the one naming XL/workbook.xml and the part removal add nothing.
  const std::vector<Edit> edits = {{"xl/workbook.xml", Edit::Replace{std::string(9'000, 'x')}},
                                   {"xl/workbook.xml", Edit::Replace{std::string(12'000, 'x')}},
                                   {"XL/workbook.xml", Edit::Replace{""}},
                                   {"xl/workbook.xml", Edit::RemovePart{}}};
  EXPECT_EQ(names.estimated_rewrite_savings(context, edits), 250u);
  // Shapes gives the same figure for the same edits.
  EXPECT_EQ(Shapes().estimated_rewrite_savings(context, edits), 250u);
}

}  // namespace
}  // namespace korvane::transforms
