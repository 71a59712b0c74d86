/*
 * Tests plan and plan_with over a Context of four members with given compressed sizes, an empty
 * part map, no scanned sheets and, by default, no memory budget. The tests check that estimates do
 * not depend on the chosen set, the notes and sizes of the estimates, the id order of chosen
 * edits, and the new bytes held in a budget. FakeReduction, put into one slot of a registry copy
 * by registry_with, drives the cases for failing planners, the scan-skipping rule and two
 * reductions editing one part.
 */
#include "transforms/plan.h"

#include <gtest/gtest.h>

#include "testing/workbook_fixtures.h"
#include "transforms/registry.h"

namespace korvane::transforms {
namespace {

using korvane::testing::member;
using korvane::testing::workbook_with;

struct Context {
  // The number is the member's compressed size; calcChain's 70 reappears as the estimate of
  // reduction 0.
  SourceWorkbook workbook = workbook_with({member("xl/workbook.xml", 50), member("xl/calcChain.xml", 70),
                                          member("xl/model/item.data", 900),
                                          member("xl/externalLinks/externalLink1.xml", 300)});
  PartMap parts;
  Limits limits;
  SheetScans sheets;
  styles::FormatSet invisible;
  MemoryBudget* memory = nullptr;
  // memory stays null unless a test sets it, so plan reserves nothing.
  PlanContext get() const { return {workbook, parts, limits, sheets, invisible, memory}; }
};

TEST(PlanTest, EstimatesDoNotDependOnTheChosenSet) {
  const Context context;
  const auto none = plan(context.get(), TransformSet());
  const auto all = plan(context.get(), TransformSet::all());
  ASSERT_TRUE(none.ok() && all.ok());
  EXPECT_TRUE(none->edits.empty());
  EXPECT_TRUE(none->touched.empty());
  // One estimate per reduction, in id order, whether or not any reduction was chosen.
  ASSERT_EQ(none->estimates.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    const Estimate& a = none->estimates[i];
    const Estimate& b = all->estimates[i];
    EXPECT_EQ(a.id.code, i);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.parts, b.parts);
    EXPECT_EQ(a.safety, transform_for(a.id).safety());
  }
}

TEST(PlanTest, EstimateNotesAndSizes) {
  const Context context;
  const auto result = plan(context.get(), TransformSet());
  ASSERT_TRUE(result.ok());
  const auto& estimates = result->estimates;
  const std::string not_scanned = "worksheets were not scanned; select this reduction to measure it";
  // These ids need the worksheet scan; with no sheets they get the placeholder note and zero
  // bytes.
  for (std::size_t id : {1u, 2u, 5u, 7u}) {
    EXPECT_EQ(estimates[id].note, not_scanned);
    EXPECT_EQ(estimates[id].bytes, 0u);
  }
  EXPECT_EQ(estimates[0].note, std::nullopt);
  EXPECT_EQ(estimates[0].bytes, 70u);
  EXPECT_EQ(estimates[0].parts, 1u);
  EXPECT_EQ(estimates[9].bytes, 900u);
  // Removing no part, reduction 6 still estimates 300 bytes, which therefore comes entirely from
  // its rewrite estimate.
  EXPECT_EQ(estimates[6].bytes, 300u);
  EXPECT_EQ(estimates[6].parts, 0u);
  EXPECT_EQ(estimates[4].note, "nothing of this kind in this workbook");
}

TEST(PlanTest, ChosenEditsInIdOrderAndTouchedOncePerPart) {
  const Context context;
  TransformSet chosen;
  chosen.insert(TransformId::DataModel);
  chosen.insert(TransformId::CalcChain);
  const auto result = plan(context.get(), chosen);
  ASSERT_TRUE(result.ok());
  // The set was filled DataModel first, yet calcChain's edits come first because ids are walked in
  // order.
  ASSERT_EQ(result->edits.size(), 6u);
  EXPECT_EQ(result->edits[0].part, "xl/calcChain.xml");
  EXPECT_EQ(result->edits[3].part, "xl/model/item.data");
  ASSERT_EQ(result->touched.size(), 2u);
  // Several edits name calcChain, yet the set holds CalcChain only once.
  EXPECT_EQ(result->touched.at("xl/calcChain.xml").size(), 1);
  EXPECT_TRUE(result->touched.at("xl/model/item.data").contains(TransformId::DataModel));
}

// The new bytes of the chosen reductions stay counted until they are
// written; those of the others are given back with them.
TEST(PlanTest, ChosenNewBytesStayCounted) {
  Context context;
  // Choosing DefinedNames rewrites the workbook part without its #REF! name; the rewritten text's
  // size is what the budget should hold.
  context.parts["xl/workbook.xml"] =
      "<workbook><definedNames><definedName>#REF!</definedName><definedName>A1</definedName></definedNames></workbook>";
  const std::uint64_t kept =
      std::string_view("<workbook><definedNames><definedName>A1</definedName></definedNames></workbook>").size();
  for (const bool chosen : {false, true}) {
    // A fresh budget each round, so the two counts do not add up.
    MemoryBudget budget(1000);
    context.memory = &budget;
    TransformSet set;
    if (chosen) set.insert(TransformId::DefinedNames);
    ASSERT_TRUE(plan(context.get(), set).ok());
    // Unchosen, the rewrite is planned but nothing is reserved for it.
    EXPECT_EQ(budget.used(), chosen ? kept : 0u);
  }
}

// A reduction that always fails, or names one worksheet.
class FakeReduction final : public Transform {
 public:
  FakeReduction(TransformId id, bool fails, bool scans) : id_(id), fails_(fails), scans_(scans) {}
  TransformId id() const override { return id_; }
  Safety safety() const override { return Safety::Lossless; }
  std::string_view describe() const override { return "fake"; }
  bool needs_sheet_scan() const override { return scans_; }
  Result<std::vector<Edit>> plan(const PlanContext&) const override {
    if (fails_) return Error::invalid_package("planner failed");
    // A single edit naming sheet1, so two fakes can be made to touch the same part.
    return std::vector<Edit>{{"xl/worksheets/sheet1.xml", Edit::Sheet{}}};
  }

 private:
  TransformId id_;
  bool fails_, scans_;
};

std::array<const Transform*, kTransformCount> registry_with(const Transform& replacement) {
  std::array<const Transform*, kTransformCount> registry;
  for (TransformId id : kAllTransformIds) registry[id.code] = &transform_for(id);
  // Only this slot is replaced; every other id keeps the registry's reduction.
  registry[replacement.id().code] = &replacement;
  return registry;
}

TEST(PlanTest, AnUnchosenPlannerThatFailsFailsThePlan) {
  const Context context;
  const FakeReduction failing(TransformId::DefinedNames, true, false);
  // The empty set chooses nothing, yet the failing planner still runs.
  const auto result = plan_with(context.get(), TransformSet(), registry_with(failing));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "invalid package: planner failed");
}

TEST(PlanTest, PlannersNeedingTheScanAreSkippedWithoutSheets) {
  Context context;
  const FakeReduction failing(TransformId::UsedRange, true, true);
  // With no sheets the failing planner is skipped, so the plan succeeds even with every reduction
  // chosen.
  EXPECT_TRUE(plan_with(context.get(), TransformSet::all(), registry_with(failing)).ok());
  // One scanned sheet is enough for the skipping to stop, and the failure then reaches the plan.
  context.sheets["xl/worksheets/sheet1.xml"] = {};
  EXPECT_FALSE(plan_with(context.get(), TransformSet::all(), registry_with(failing)).ok());
}

TEST(PlanTest, TwoChosenReductionsNamingOnePart) {
  Context context;
  // A scanned sheet lets both fakes, which need the scan, run.
  context.sheets["xl/worksheets/sheet1.xml"] = {};
  const FakeReduction first(TransformId::ConditionalFormats, false, true);
  auto registry = registry_with(first);
  const FakeReduction second(TransformId::EmptyStrings, false, true);
  registry[second.id().code] = &second;
  const auto result = plan_with(context.get(), TransformSet::all(), registry);
  ASSERT_TRUE(result.ok());
  const TransformSet touched = result->touched.at("xl/worksheets/sheet1.xml");
  // Both reductions are recorded against the one part they both edit.
  EXPECT_EQ(touched.size(), 2);
  EXPECT_TRUE(touched.contains(TransformId::ConditionalFormats) && touched.contains(TransformId::EmptyStrings));
}

}  // namespace
}  // namespace korvane::transforms
