/*
 * Table-driven checks of part_names, where each case runs through the function under test in a
 * loop. For failures the test compares the full text of error().display(), so changing any error
 * wording, or the order of checks in resolve, breaks these tests. ASSERT stops a test at its first
 * failing case. The round-trip test checks that relationships_part_of and source_for_rels undo
 * each other on the listed names.
 */
#include "opc/part_names.h"

#include <gtest/gtest.h>

namespace korvane::opc {
namespace {

// Cases cover a subfolder, a ".." step up to the root, an absolute target, mixed "." and ".."
// pieces with case folding, an empty source (the package itself) and a source with no directory.
TEST(ResolveTest, ResolvesAgainstTheSourceDirectory) {
  struct Case {
    const char* source;
    const char* target;
    const char* part;
  };
  // In the drawing case the source directory is ["xl", "worksheets"]; ".." drops "worksheets",
  // which leaves "xl/drawings/drawing1.xml".
  const Case cases[] = {
      {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "../customXml/item1.xml", "customxml/item1.xml"},
      {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
      {"xl/workbook.xml", "./a/./b/../Sheet.XML", "xl/a/sheet.xml"},
      {"", "/xl/workbook.xml", "xl/workbook.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"book.xml", "x.xml", "x.xml"},
      {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
  };
  for (const Case& c : cases) {
    Result<std::string> part = resolve(c.source, c.target);
    ASSERT_TRUE(part.ok()) << c.target << ": " << part.error();
    EXPECT_EQ(*part, c.part) << c.source << " + " << c.target;
  }
}

// Expected messages fall into three groups: the subset check on the raw target, the segment walk,
// and zip_guard::valid_name on the joined name before it is folded.
TEST(ResolveTest, RefusesTargetsItCannotResolve) {
  struct Case {
    const char* source;
    const char* target;
    const char* message;
  };
  const char* const kOutside = "unsupported input: internal relationship URI outside supported subset";
  const Case cases[] = {
      {"xl/workbook.xml", "sheet1.xml#A1", kOutside},
      {"xl/workbook.xml", "%20x.xml", kOutside},
      {"xl/workbook.xml", "a:b.xml", kOutside},
      {"xl/workbook.xml", "a.xml?x=1", kOutside},
      {"xl/workbook.xml", "a\\b.xml", kOutside},
      {"xl/workbook.xml", "//host/a.xml", kOutside},
      // The subset test runs before any path is built.
      {"xl/workbook.xml", "../../#", kOutside},
      {"xl/workbook.xml", "../../a.xml", "invalid package: relationship escapes package root"},
      {"", "../a.xml", "invalid package: relationship escapes package root"},
      {"xl/workbook.xml", "", "invalid package: empty relationship path segment"},
      {"xl/workbook.xml", "/", "invalid package: empty relationship path segment"},
      {"xl/workbook.xml", "a//b.xml", "invalid package: empty relationship path segment"},
      {"xl/workbook.xml", "media/", "invalid package: empty relationship path segment"},
      // Pieces are taken left to right: the escape is found before the empty
      // piece after it.
      {"xl/workbook.xml", "../../x//y", "invalid package: relationship escapes package root"},
      // The joined name passes the part-name rules before it is folded.
      {"xl/workbook.xml", "a b.xml", "unsupported input: non-canonical/unsupported part name \"xl/a b.xml\""},
      {"xl/workbook.xml", "x<y.xml", "unsupported input: part name outside URI-safe subset"},
      {"xl/workbook.xml", "a..xml/b.", "invalid package: empty, dot, or trailing-dot part-name segment"},
      {"xl/workbook.xml", "..", "unsupported input: non-canonical/unsupported part name \"\""},
  };
  // display() puts a category prefix ("unsupported input: " or "invalid package: ") before each
  // message, as the expected strings show.
  for (const Case& c : cases) {
    Result<std::string> part = resolve(c.source, c.target);
    ASSERT_FALSE(part.ok()) << c.target;
    EXPECT_EQ(part.error().display(), c.message) << c.target;
  }
}

// The last-but-one case shows that a "_rels" folder deeper in the path stays an ordinary segment;
// only the final "/_rels/" splits.
TEST(SourceForRelsTest, NamesTheDescribedPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"_rels/.rels", ""},
      {"xl/_rels/workbook.xml.rels", "xl/workbook.xml"},
      {"_rels/x.rels", "x"},
      {"a/_rels/b/_rels/c.rels", "a/_rels/b/c"},
      {"xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets/sheet1.xml"},
  };
  for (const auto& [name, source] : cases) {
    Result<std::string> result = source_for_rels(name);
    ASSERT_TRUE(result.ok()) << name << ": " << result.error();
    EXPECT_EQ(*result, source) << name;
  }
}

// Each part goes to its relationships part and back again. "Sheet1.XML" checks that neither
// direction folds case, and "a/_rels/b/c" checks the split at the last "/_rels/".
TEST(RelationshipsPartOfTest, NamesThePartThatSourceForRelsReadsBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"xl/workbook.xml", "xl/_rels/workbook.xml.rels"},
      {"x", "_rels/x.rels"},
      {"xl/worksheets/Sheet1.XML", "xl/worksheets/_rels/Sheet1.XML.rels"},
      {"a/_rels/b/c", "a/_rels/b/_rels/c.rels"},
  };
  for (const auto& [part, rels] : cases) {
    EXPECT_EQ(relationships_part_of(part), rels) << part;
    Result<std::string> source = source_for_rels(rels);
    ASSERT_TRUE(source.ok()) << rels << ": " << source.error();
    EXPECT_EQ(*source, part) << rels;
  }
}

// A name must sit in a "_rels" directory matched with exact case, end in an exact ".rels", and
// have a non-empty stem with no "/". "_rels/" fails the suffix test and "" fails the directory
// test.
TEST(SourceForRelsTest, RefusesOtherNames) {
  const char* const kOutside = "invalid package: relationship part outside _rels directory";
  const char* const kInvalid = "invalid package: invalid relationship part name";
  const std::pair<const char*, const char*> cases[] = {
      {"xl/workbook.xml.rels", kOutside},
      {"xl/_RELS/workbook.xml.rels", kOutside},  // case-sensitive
      {"", kOutside},
      {"xl/_rels/.rels", kInvalid},
      {"xl/_rels/workbook.xml", kInvalid},
      {"xl/_rels/workbook.xml.RELS", kInvalid},
      {"_rels/a/b.rels", kInvalid},
      {"_rels/", kInvalid},
  };
  for (const auto& [name, message] : cases) {
    Result<std::string> result = source_for_rels(name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error().display(), message) << name;
  }
}

}  // namespace
}  // namespace korvane::opc
