/*
 * Checks the in-memory XML edits against literal inputs: raw attribute lookup, setting and
 * removing root attributes, removing content-type overrides, cutting spans, and entity decoding.
 * Each table pairs an input with its exact expected output or error text, so any byte an edit
 * moves or drops fails a comparison.
 */
#include "xml_edit/xml_edit.h"

#include <gtest/gtest.h>

namespace korvane::xml_edit {
namespace {

TEST(RawAttributeTest, Cases) {
  struct Case {
    const char* tag;
    const char* name;
    std::optional<std::string_view> value;
  };
  // An unquoted or unclosed value gives absent. A name must start the tag or follow white space,
  // so "idid" and "xId" never match. The value keeps its blanks and entities undecoded.
  const Case cases[] = {
      {R"(<Override PartName="/xl/a.xml" ContentType="x"/>)", "PartName", "/xl/a.xml"},
      {R"(<Override PartName = ' /xl/a b.xml ' />)", "PartName", " /xl/a b.xml "},
      {R"(<Override PartName=/xl/a.xml />)", "PartName", std::nullopt},
      {R"(<Override PartName="/xl/a.xml />)", "PartName", std::nullopt},
      {R"(<x idid="1" id="2"/>)", "id", "2"},
      {R"(<x xId="1"/>)", "Id", std::nullopt},
      {R"(<R Type="a Target=e" Target="t"/>)", "Target", "t"},  // names inside values never count
      {R"(<R Type='a Target="e' Target="t"/>)", "Target", "t"},
      {R"(<R Type="x" Target="t)", "Target", std::nullopt},
      {"<x\xC2\xA0id=\"nbsp\"/>", "id", "nbsp"},  // U+00A0 is white space
      {R"(<x a="&amp;"/>)", "a", "&amp;"},
      {R"(<x a=)", "a", std::nullopt},
      {R"(<x a="1"/>)", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(raw_attribute(c.tag, c.name), c.value) << c.tag;
}

TEST(SetRootAttributeTest, ReplacesInPlaceOrAppends) {
  // The declaration and comment before the root stay as they are. The value keeps its single
  // quotes, since only the bytes between them change.
  const auto replaced = set_root_attribute(
      "<?xml version=\"1.0\"?>\n<!-- c -->\n<pivotCacheDefinition a=\"1\" saveData='1'>x</pivotCacheDefinition>",
      "saveData", "0");
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(*replaced, "<?xml version=\"1.0\"?>\n<!-- c -->\n<pivotCacheDefinition a=\"1\" saveData='0'>x</pivotCacheDefinition>");

  // When appending, the space already before '>' stays, so two spaces stand before the new
  // attribute.
  const auto added = set_root_attribute("<root a=\"1\" >x</root>", "refreshOnLoad", "1");
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(*added, "<root a=\"1\"  refreshOnLoad=\"1\">x</root>");
}

TEST(SetRootAttributeTest, GreaterThanInsideAValueDoesNotEndTheRootTag) {
  // The root tag's end comes from the tokenizer, which skips quoted values, so a '>' inside them
  // does not end the tag.
  const auto edited = set_root_attribute("<root note=\"a>b\" x='>'>body</root>", "saveData", "0");
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(*edited, "<root note=\"a>b\" x='>' saveData=\"0\">body</root>");
}

TEST(RootEditTest, Errors) {
  struct Case {
    std::string part;
    const char* text;
  };
  // A root that appears only inside a comment counts as no element. An open quote hides the final
  // '>', so the tag is unterminated.
  const Case cases[] = {
      {"<root a=\"\xFF\"/>", "invalid package: XML part is not valid UTF-8"},
      {"<?xml version=\"1.0\"?>", "invalid package: XML part has no elements"},
      {"plain text", "invalid package: XML part has no elements"},
      {"<?xml version=\"1.0\"", "invalid package: unterminated XML prologue"},
      {"<!-- open comment", "invalid package: unterminated XML comment"},
      {"<!-- <root> --></root>", "invalid package: XML part has no elements"},
      {"<root a=\"1\"", "invalid package: unterminated root start tag"},
      {"<root a='>", "invalid package: unterminated root start tag"},
      {"<root a=\"1\"/>", "invalid package: root element is self-closing"},
  };
  for (const Case& c : cases) {
    const auto result = set_root_attribute(c.part, "saveData", "0");
    ASSERT_FALSE(result.ok()) << c.part;
    EXPECT_EQ(result.error().display(), c.text) << c.part;
  }
  // Removal shares every error but the self-closing one.
  EXPECT_EQ(remove_root_attribute("<?x", "a").error().display(), "invalid package: unterminated XML prologue");
}

TEST(SetRootAttributeTest, TheRootIsTheFirstTagOutsideCommentsAndCData) {
  // The tokenizer skips the comment and the processing instruction, so the fake tags inside them
  // are never edited.
  const auto edited = set_root_attribute("<!-- <fake a=\"1\"> --><?pi <fake>?><root>x</root>", "a", "2");
  ASSERT_TRUE(edited.ok()) << edited.error().display();
  EXPECT_EQ(*edited, "<!-- <fake a=\"1\"> --><?pi <fake>?><root a=\"2\">x</root>");
}

TEST(SetRootAttributeTest, ANameRightAfterTheValueBeforeIsSetNotRepeated) {
  // read_attribute finds saveData even with no blank before it, so the value is replaced in place
  // instead of a second saveData being appended.
  const auto edited = set_root_attribute("<root a=\"1\"saveData='1' b=\"2\">x</root>", "saveData", "0");
  ASSERT_TRUE(edited.ok()) << edited.error().display();
  EXPECT_EQ(*edited, "<root a=\"1\"saveData='0' b=\"2\">x</root>");
}

TEST(RemoveRootAttributeTest, TheAttributeIsTheOneReadersTake) {
  // A quote in a name does not open a value for readers: recordCount stands
  // inside the value of m"a, and 2"!b is the next attribute.
  const auto removed = remove_root_attribute("<root m\"a=\" recordCount=\"2\"!b='x'>y</root>", "recordCount");
  ASSERT_TRUE(removed.ok());
  EXPECT_FALSE(removed->has_value());
}

TEST(RemoveRootAttributeTest, ANameInsideAnotherValueIsLeftAlone) {
  // Both the byte search and the reader skip the first value, so only the second recordCount goes,
  // together with its leading space.
  const auto removed = remove_root_attribute("<root a=\" recordCount='\" b='x' recordCount=\"5\">y</root>",
                                             "recordCount");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, std::optional<std::string>("<root a=\" recordCount='\" b='x'>y</root>"));
}

TEST(RemoveRootAttributeTest, TakesLeadingBlanksKeepsTrailing) {
  // The newline and indentation before saveData go with it. The space before b stays because it
  // follows the removed value.
  const auto removed = remove_root_attribute("<root a=\"1\"\n    saveData=\"1\" b=\"2\">x</root>", "saveData");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, std::optional<std::string>("<root a=\"1\" b=\"2\">x</root>"));

  const auto self_closing = remove_root_attribute("<root a=\"1\" refreshOnLoad=\"1\"/>", "refreshOnLoad");
  EXPECT_EQ(*self_closing, std::optional<std::string>("<root a=\"1\"/>"));

  const auto absent = remove_root_attribute("<root a=\"1\"/>", "b");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());

  // An attribute written right after the value keeps the blanks before the
  // name, or it would join the element's name.
  const auto joined = remove_root_attribute("<a\t\trecordCount=\"2\"!b='x'>y</a>", "recordCount");
  EXPECT_EQ(*joined, std::optional<std::string>("<a\t\t!b='x'>y</a>"));
  const auto slash = remove_root_attribute("<a recordCount=\"2\"/b='x'>y</a>", "recordCount");
  EXPECT_EQ(*slash, std::optional<std::string>("<a /b='x'>y</a>"));
  // A form feed is not XML space, so it counts as markup after the quote, and the tab before
  // recordCount stays.
  const auto form_feed = remove_root_attribute("<a\trecordCount=\"2\"\fb='x'>y</a>", "recordCount");
  EXPECT_EQ(*form_feed, std::optional<std::string>("<a\t\fb='x'>y</a>"));

  // A form feed is not XML white space: it stays, as part of the name.
  const auto named = remove_root_attribute("<\f\trecordCount=\"64\">y</\f>", "recordCount");
  // name_length covers "\f", so name_end is 2. The tab at offset 2 goes with recordCount at offset
  // 3, but the removal stops before the form feed at 1.
  EXPECT_EQ(*named, std::optional<std::string>("<\f>y</\f>"));
}

TEST(RemoveContentTypeOverrideTest, MatchesNameIgnoringCaseWithOrWithoutSlash) {
  // The second Override matches through a prefix, upper case and a character reference that decode
  // resolves. The Override without a PartName stays.
  const std::string types =
      "<Types xmlns=\"t\">\n"
      "  <Default Extension=\"xml\" ContentType=\"a\"/>\n"
      "  <Override PartName=\"/xl/calcchain.xml\" ContentType=\"c\"/>\n"
      "  <t:Override PartName=\"&#x2F;xl/CALCCHAIN.xml\" ContentType=\"c\"></t:Override>\n"
      "  <Override ContentType=\"n\"/>\n"
      "</Types>";
  // Each removed element takes the newline and indentation before it, so no blank lines remain.
  const std::string expected =
      "<Types xmlns=\"t\">\n"
      "  <Default Extension=\"xml\" ContentType=\"a\"/>\n"
      "  <Override ContentType=\"n\"/>\n"
      "</Types>";
  // Leading slashes are stripped and one is put back, so all three targets become
  // "/xl/calcChain.xml".
  for (const char* target : {"xl/calcChain.xml", "/xl/calcChain.xml", "//xl/calcChain.xml"}) {
    const auto result = remove_content_type_override(types, target);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, std::optional<std::string>(expected)) << target;
  }
  const auto none = remove_content_type_override(types, "xl/other.xml");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST(RemoveContentTypeOverrideTest, ReadsTagsLikeAnXmlReader) {
  struct Case {
    const char* types;
    const char* expected;
  };
  // A '>' inside a value does not end a tag, and an end tag with a trailing blank still closes.
  // Nested Overrides go with the outer one. Overrides inside a comment, CDATA or a value are never
  // found, giving absent.
  const Case cases[] = {
      {"<Types><Override ContentType=\"a>b\" PartName=\"/a\"/></Types>", "<Types></Types>"},
      {"<Types><Override PartName=\"/a\"></Override ></Types>", "<Types></Types>"},
      {"<Types><Override PartName=\"/a\"><Override/><Override></Override></Override><x/></Types>",
       "<Types><x/></Types>"},
      {"<Types><!-- <Override PartName=\"/a\"/> --></Types>", nullptr},
      {"<Types><![CDATA[<Override PartName=\"/a\"/>]]></Types>", nullptr},
      {"<Types><Override Note=\"<Override PartName='/a'/>\" PartName=\"/b\"/></Types>", nullptr},
  };
  for (const Case& c : cases) {
    const auto result = remove_content_type_override(c.types, "a");
    ASSERT_TRUE(result.ok()) << c.types << ": " << result.error().display();
    EXPECT_EQ(*result, c.expected ? std::optional<std::string>(c.expected) : std::nullopt) << c.types;
  }
}

TEST(RemoveContentTypeOverrideTest, Errors) {
  // The inner open Override leaves depth 1 when the text ends, which scan_elements reports as an
  // unterminated element.
  const std::pair<std::string, const char*> cases[] = {
      {"<Types><!-- x", "invalid package: unterminated XML comment"},
      {"<Types><Override PartName=\"/a\"><Override></Override></Types>",
       "invalid package: unterminated XML element"},
      {"<Types>\xFF</Types>", "invalid package: package metadata part is not valid UTF-8"},
      {"<Types><Override PartName=\"/a\"", "invalid package: unterminated XML start tag"},
      {"<Types><Override PartName=\"/a\"></Types>", "invalid package: unterminated XML element"},
  };
  for (const auto& [part, text] : cases) {
    const auto result = remove_content_type_override(part, "a");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), text);
  }
}

TEST(CutTest, TakesBlanksBeforeEachSpanOnly) {
  // Each span takes the newline and two spaces before it, and the text after the last span is kept
  // whole.
  const std::string text = "<root>\n  <a/>\n  <b/>\n</root>";
  const std::size_t a = text.find("<a/>");
  const std::size_t b = text.find("<b/>");
  EXPECT_EQ(cut(text, {{a, a + 4}, {b, b + 4}}), "<root>\n</root>");
  EXPECT_EQ(cut(text, {}), text);
  // For span 0..1, kept_before stops at pos_ = 0, so only the first byte is dropped and " x"
  // remains.
  EXPECT_EQ(cut("  x", {{0, 1}}), " x");  // never reaches before the text's start
}

TEST(DecodeTest, ResolvesOrKeepsWhole) {
  // Any unresolvable reference keeps the whole input unchanged, even the parts that would resolve.
  // This covers a named &nbsp;, an uppercase X, zero, a surrogate, an empty number and a missing
  // ';'.
  const std::pair<const char*, const char*> cases[] = {
      {"&#x2F;xl&#47;a&amp;b", "/xl/a&b"},
      {"&lt;&gt;&apos;&quot;", "<>'\""},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"a & b", "a & b"},
      {"&nbsp;x", "&nbsp;x"},
      {"&#X2F;", "&#X2F;"},
      {"&#0;", "&#0;"},
      {"&#xD800;", "&#xD800;"},
      {"&#;", "&#;"},
      {"&amp", "&amp"},
      {"&a&amp;", "&a&amp;"},
      {"no refs", "no refs"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(decode(input), output) << input;
}

}  // namespace
}  // namespace korvane::xml_edit
