/*
 * Checks measure_savings against hand-built workbooks whose member sizes make each branch of the
 * share arithmetic visible.
 */
#include "engine/savings.h"

#include <gtest/gtest.h>

#include "testing/workbook_fixtures.h"

namespace korvane::engine {
namespace {

using korvane::testing::member;
using korvane::testing::workbook_with;

TransformSet set_of(std::initializer_list<TransformId> ids) {
  TransformSet set;
  for (TransformId id : ids) set.insert(id);
  return set;
}

TEST(MeasureSavingsTest, SharesEachFallAmongItsReductions) {
  const SourceWorkbook source = workbook_with({member("xl/calcChain.xml", 500), member("xl/a.xml", 1101),
                                               member("xl/b.xml", 11), member("xl/grew.xml", 10),
                                               member("xl/c.xml", 300)});
  const SourceWorkbook candidate = workbook_with({member("xl/a.xml", 1000), member("xl/b.xml", 10),
                                                  member("xl/grew.xml", 20), member("xl/c.xml", 200)});
  // The parts cover a removed member, an uneven fall, a one-byte fall, a part that grew, a name
  // that differs from a member only by case, and an empty reduction set.
  const std::map<std::string, TransformSet> touched = {
      {"xl/calcChain.xml", set_of({TransformId::CalcChain})},               // removed: whole size
      {"xl/a.xml", set_of({TransformId::UsedRange, TransformId::Shapes})},  // 101: 51 and 50
      {"xl/b.xml", set_of({TransformId::EmptyStrings, TransformId::DataModel})},  // 1: 1 and 0
      {"xl/grew.xml", set_of({TransformId::ExternalLinks})},                // grew: nothing
      {"XL/C.XML", set_of({TransformId::ExternalLinks})},                   // no such member
      {"xl/c.xml", set_of({TransformId::Shapes})},                          // sums with a.xml
      {"xl/empty.xml", TransformSet()},
  };
  // Shapes sums 50 from a.xml and 100 from c.xml. DataModel's zero share is still listed, while
  // ExternalLinks, whose parts gave nothing, is absent.
  const std::vector<MeasuredSaving> expected = {
      {TransformId::CalcChain, 500}, {TransformId::UsedRange, 51}, {TransformId::Shapes, 150},
      {TransformId::EmptyStrings, 1}, {TransformId::DataModel, 0},
  };
  EXPECT_EQ(measure_savings(source, candidate, touched), expected);
  // With no touched parts no tally is engaged, so the result is empty.
  EXPECT_TRUE(measure_savings(source, candidate, {}).empty());
}

}  // namespace
}  // namespace korvane::engine
