/*
 * Checks the id parser, the set helpers and the catalogue against fixed expectations. Keys must
 * parse exactly, the lossless set must hold a set list of ids, and sets must iterate in order
 * without duplicates. The ten catalogue rows are compared byte for byte, and the test pins which
 * reductions need the worksheet scan.
 */
#include "transforms/registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

TEST(TransformIdTest, ParseIsExact) {
  EXPECT_EQ(TransformId::parse("calc-chain"), TransformId(TransformId::CalcChain));
  EXPECT_EQ(TransformId::parse("data-model"), TransformId(TransformId::DataModel));
  EXPECT_EQ(TransformId::parse("used-range"), TransformId(TransformId::UsedRange));
  EXPECT_EQ(TransformId::parse("used-range-aggressive"), TransformId(TransformId::UsedRangeAggressive));
  // Only an exact key parses: any change of case, spacing or separator, a prefix, or a set word
  // such as all is rejected, since set words belong to parse_reduction_words.
  for (const char* text : {"", "CALC-CHAIN", "Calc-chain", " calc-chain", "calc-chain ", "calc_chain",
                           "used-range-", "used", "all", "lossless", "none"}) {
    EXPECT_FALSE(TransformId::parse(text).has_value()) << text;
  }
  // Round trip: every key parses back to its own id.
  for (TransformId id : kAllTransformIds) EXPECT_EQ(TransformId::parse(id.key()), id);
}

TEST(TransformSetTest, LosslessHoldsTheSixUpToRecoverable) {
  std::vector<int> ids;
  for (TransformId id : TransformSet::lossless()) ids.push_back(id.code);
  // Ids 4, 6, 8 and 9 are left out: the three destructive reductions and the one that requires
  // refresh.
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 5, 7}));
  EXPECT_EQ(TransformSet::lossless().size(), 6);
}

TEST(TransformSetTest, OrderedWithoutDuplicates) {
  TransformSet set;
  EXPECT_TRUE(set.empty());
  set.insert(TransformId::DataModel);
  set.insert(TransformId::CalcChain);
  set.insert(TransformId::DataModel);
  std::vector<int> ids;
  for (TransformId id : set) ids.push_back(id.code);
  // Iteration follows id order, not insertion order, and the repeated DataModel is held once.
  EXPECT_EQ(ids, (std::vector<int>{0, 9}));
  EXPECT_TRUE(set.contains(TransformId::CalcChain));
  EXPECT_FALSE(set.contains(TransformId::Shapes));
}

TEST(CatalogTest, TenRowsByteForByte) {
  struct Row {
    const char* slug;
    const char* safety;
    const char* describe;
  };
  // Listed in id order, so expected[i] lines up with catalog()[i]; safety is compared through its
  // name string.
  const Row expected[] = {
      {"calc-chain", "lossless", "Remove the formula calculation cache (Excel rebuilds it)"},
      {"conditional-formats", "lossless",
       "Merge fragmented conditional formatting rules back into one rule per range (Excel splits them on "
       "every row edit and never rejoins them)"},
      {"used-range", "visibly_lossless",
       "Shrink the used range (drops empty cells past the data that show nothing their row or column would "
       "not show)"},
      {"shapes", "visibly_lossless",
       "Remove empty invisible shapes (left alone in workbooks with macros, which can reach a shape by name)"},
      {"defined-names", "destructive",
       "Remove defined names whose target was deleted (formulas using them change from #REF! to #NAME?)"},
      {"empty-strings", "visibly_lossless",
       "Remove cells holding only an empty string (Excel drops them on save; until then ISBLANK and COUNTA "
       "count them)"},
      {"external-links", "destructive",
       "Empty cached values copied from linked workbooks (formulas show #REF! on recalculation until the "
       "source is reachable)"},
      {"used-range-aggressive", "recoverable",
       "Drop every empty cell past the data, painted or not (a fill or border on empty rows goes; one repaint "
       "puts it back)"},
      {"pivot-cache-records", "requires_refresh",
       "Drop pivot table source copies that Excel can rebuild from this workbook (refreshes on open)"},
      {"data-model", "destructive", "Remove the Power Pivot data model (queries must be re-run to restore it)"},
  };
  const std::vector<CatalogEntry> rows = transforms::catalog();
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id.code, i);
    EXPECT_EQ(rows[i].slug, expected[i].slug);
    // The slug must also be the id's own key, which ties the catalogue to the parser.
    EXPECT_EQ(rows[i].slug, rows[i].id.key());
    EXPECT_EQ(safety_name(rows[i].safety), expected[i].safety);
    EXPECT_EQ(rows[i].describe, expected[i].describe);
    EXPECT_TRUE(rows[i].default_on);
  }
}

TEST(CatalogTest, SheetScanNeeds) {
  std::vector<int> scanned;
  for (TransformId id : kAllTransformIds) {
    if (transforms::transform_for(id).needs_sheet_scan()) scanned.push_back(id.code);
  }
  // Only conditional formats, used range, empty strings and aggressive used range need the scan.
  EXPECT_EQ(scanned, (std::vector<int>{1, 2, 5, 7}));
  TransformSet set;
  EXPECT_FALSE(transforms::needs_sheet_scan(set));
  set.insert(TransformId::CalcChain);
  set.insert(TransformId::DataModel);
  // CalcChain and DataModel need no scan, so the set answers false until EmptyStrings joins.
  EXPECT_FALSE(transforms::needs_sheet_scan(set));
  set.insert(TransformId::EmptyStrings);
  EXPECT_TRUE(transforms::needs_sheet_scan(set));
}

}  // namespace
}  // namespace korvane
