/*
 * Tests the tag tokenizer through its public calls. A table of texts is compared with a compact
 * rendering of the tags found or the error shown. Further tests cover the tag cap in both tags()
 * and check_tags(), nesting in closing_index, and a reader that keeps repeating its failure.
 */
#include "xml_edit/xml_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::xml_edit {
namespace {

// Each tag written as its name, with '/' before an end tag's name and after
// an empty element's, then its text in brackets: "a[<a x='>'>]".
std::string describe(std::string_view text) {
  // The part name appears only in the cap error, which these texts never reach.
  const auto found = tags(text, "p.xml");
  if (!found.ok()) return found.error().display();
  std::string result;
  for (const Tag& tag : *found) {
    if (!result.empty()) result += ' ';
    // For "<e\t/>" this gives "e/[<e\t/>]"; an end tag "</a>" gives "/a[</a>]".
    result += (tag.closing ? "/" : "") + std::string(tag.name) + (tag.empty ? "/" : "");
    result += "[" + std::string(tag.text_in(text)) + "]";
  }
  return result;
}

TEST(XmlTagsTest, Tokenizes) {
  // The cases cover quoted '>' and mixed quotes in attributes, prefixes, white space before '/' or
  // '>', skipped markup holding '<' or '>', text with no tags, a tag with an empty name, and each
  // kind of unterminated markup.
  const std::pair<const char*, const char*> cases[] = {
      {"<a x=\"1\">t</a>", "a[<a x=\"1\">] /a[</a>]"},
      {"<o ContentType=\"a>b\" n='>'/>", "o/[<o ContentType=\"a>b\" n='>'/>]"},
      {"<q a=\"it's\" b='say \"x\"'/>", "q/[<q a=\"it's\" b='say \"x\"'/>]"},
      {"<x:R Id=\"1\"></x:R >", "x:R[<x:R Id=\"1\">] /x:R[</x:R >]"},
      {"<e\t/><e\n></e\r\n>", "e/[<e\t/>] e[<e\n>] /e[</e\r\n>]"},
      {"<c><![CDATA[x>y<c>z]]></c>", "c[<c>] /c[</c>]"},
      {"<!-- <root> --><r/>", "r/[<r/>]"},
      {"<!-- a > b --><r/>", "r/[<r/>]"},
      {"<?xml version=\"1.0\"?><?pi a > b?><r/>", "r/[<r/>]"},
      {"<!DOCTYPE r [<!ENTITY e \"a>b\">]><r/>", "r/[<r/>]"},
      {"text > only", ""},
      {"<>", "[<>]"},
      {"<a", "invalid package: unterminated XML tag"},
      {"<a b='>", "invalid package: unterminated XML tag"},
      {"<!-- open", "invalid package: unterminated XML comment"},
      {"<!-->", "invalid package: unterminated XML comment"},
      {"<![CDATA[ x >", "invalid package: unterminated CDATA section"},
      {"<?pi >", "invalid package: unterminated XML prologue"},
      {"<!DOCTYPE r [ > ", "invalid package: unterminated XML prologue"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(describe(text), expected) << text;
}

TEST(XmlTagsTest, HoldsNoMoreThanTheCapAndNamesThePartPastIt) {
  const std::string_view part = "xl/drawings/drawing1.xml";
  // A text with exactly as many tags as the cap still passes.
  EXPECT_TRUE(tags("<a/><b/><c/>", part, 3).ok());
  EXPECT_TRUE(check_tags("<a/><b/><c/>", part, 3).ok());
  const auto listed = tags("<a/><b/><c/><d/>", part, 3);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().display(), "resource limit exceeded: XML tags in xl/drawings/drawing1.xml");
  const auto checked = check_tags("<a/><b/><c/><d/>", part, 3);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().display(), "resource limit exceeded: XML tags in xl/drawings/drawing1.xml");
}

TEST(XmlTagsTest, ClosingIndexCountsNestedElementsOfTheSameName) {
  // Tags by index: 0 <e>, 1 <e>, 2 </e>, 3 <e/>, 4 <f>, 5 </f>, 6 </e>, 7 <e>. From 0, depth goes
  // 2 at 1, back to 1 at 2, skips 3 to 5, and reaches 0 at 6.
  const std::string text = "<e><e>in</e><e/><f></f></e><e>";
  const auto found = tags(text, "p.xml");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(closing_index(*found, 0, found->size()), 6u);
  EXPECT_EQ(closing_index(*found, 1, found->size()), 2u);
  EXPECT_EQ(closing_index(*found, 0, 6), std::nullopt);  // the limit hides the end tag
  // The trailing <e> has no end tag after it.
  EXPECT_EQ(closing_index(*found, 7, found->size()), std::nullopt);
}

TEST(XmlTagsTest, ReaderRepeatsItsFailure) {
  // The first tag is read, then the open comment fails.
  TagReader reader("<a/><!-- open");
  auto first = reader.next();
  ASSERT_TRUE(first.ok() && first->has_value());
  for (int i = 0; i < 2; ++i) {
    auto next = reader.next();
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.error(), Unterminated::Comment);
  }
  // An empty text ends normally rather than failing.
  TagReader done("");
  auto end = done.next();
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
}

}  // namespace
}  // namespace korvane::xml_edit
