// The ten reductions. Each planner lives in the file named after its module.
#pragma once

#include "transforms/transform.h"

namespace korvane::transforms {

// Stateless, so the single const instance in the registry serves every run; id() must equal this
// class's slot in that array, because lookup indexes it by code.
class CalcChain final : public Transform {
 public:
  TransformId id() const override { return TransformId::CalcChain; }
  Safety safety() const override { return Safety::Lossless; }
  // Catalogue rows carry this text and the catalogue test compares it byte for byte, so a wording
  // change must be made there too.
  std::string_view describe() const override {
    return "Remove the formula calculation cache (Excel rebuilds it)";
  }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
};

// Lossless, so TransformSet::lossless holds it; it is one of four reductions that ask for the
// worksheet scan.
class ConditionalFormats final : public Transform {
 public:
  TransformId id() const override { return TransformId::ConditionalFormats; }
  Safety safety() const override { return Safety::Lossless; }
  std::string_view describe() const override {
    return "Merge fragmented conditional formatting rules back into one rule per range (Excel splits "
           "them on every row edit and never rejoins them)";
  }
  // Choosing this reduction makes needs_sheet_scan(chosen) true; without a scan, context.sheets is
  // empty.
  bool needs_sheet_scan() const override { return true; }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
  // Takes the context and a list of edits and returns the bytes it expects them to save.
  std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                          const std::vector<Edit>& edits) const override;
};

// Visibly lossless, so it is in the lossless set; UsedRangeAggressive is the recoverable variant
// that also drops painted empty cells.
class UsedRange final : public Transform {
 public:
  TransformId id() const override { return TransformId::UsedRange; }
  Safety safety() const override { return Safety::VisiblyLossless; }
  std::string_view describe() const override {
    return "Shrink the used range (drops empty cells past the data that show nothing their row or "
           "column would not show)";
  }
  bool needs_sheet_scan() const override { return true; }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
  std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                          const std::vector<Edit>& edits) const override;
};

// Its plan reads only held members named xl/drawings/drawing*.xml that are within
// limits.drawing_part_bytes and valid UTF-8, and plans nothing when any member is in the vba
// category.
class Shapes final : public Transform {
 public:
  TransformId id() const override { return TransformId::Shapes; }
  Safety safety() const override { return Safety::VisiblyLossless; }
  std::string_view describe() const override {
    return "Remove empty invisible shapes (left alone in workbooks with macros, which can reach a "
           "shape by name)";
  }
  // Cuts removable anchors with a Replace edit, or removes a drawing whole when every anchor goes
  // and no relationship points at it.
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
  // Implemented as replaced_parts_savings, so only Replace edits count, and a drawing removed
  // whole adds nothing here.
  std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                          const std::vector<Edit>& edits) const override;
};

// Destructive, so TransformSet::lossless leaves it out; only all or its own key selects it.
class DefinedNames final : public Transform {
 public:
  TransformId id() const override { return TransformId::DefinedNames; }
  Safety safety() const override { return Safety::Destructive; }
  std::string_view describe() const override {
    return "Remove defined names whose target was deleted (formulas using them change from #REF! to "
           "#NAME?)";
  }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
  // Also replaced_parts_savings: only parts rewritten with new bytes count.
  std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                          const std::vector<Edit>& edits) const override;
};

// Needs the scan but declares no savings estimate of its own.
class EmptyStrings final : public Transform {
 public:
  TransformId id() const override { return TransformId::EmptyStrings; }
  Safety safety() const override { return Safety::VisiblyLossless; }
  std::string_view describe() const override {
    return "Remove cells holding only an empty string (Excel drops them on save; until then ISBLANK "
           "and COUNTA count them)";
  }
  bool needs_sheet_scan() const override { return true; }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
};

// Destructive and outside the lossless set; needs no worksheet scan.
class ExternalLinks final : public Transform {
 public:
  TransformId id() const override { return TransformId::ExternalLinks; }
  Safety safety() const override { return Safety::Destructive; }
  std::string_view describe() const override {
    return "Empty cached values copied from linked workbooks (formulas show #REF! on recalculation "
           "until the source is reachable)";
  }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
  std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                          const std::vector<Edit>& edits) const override;
};

// Recoverable is the last safety level the lossless set takes: id 7 is its highest member.
class UsedRangeAggressive final : public Transform {
 public:
  TransformId id() const override { return TransformId::UsedRangeAggressive; }
  Safety safety() const override { return Safety::Recoverable; }
  std::string_view describe() const override {
    return "Drop every empty cell past the data, painted or not (a fill or border on empty rows goes; "
           "one repaint puts it back)";
  }
  bool needs_sheet_scan() const override { return true; }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
  std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                          const std::vector<Edit>& edits) const override;
};

// Requires refresh, which puts it outside the lossless set; no scan and no savings override.
class PivotCacheRecords final : public Transform {
 public:
  TransformId id() const override { return TransformId::PivotCacheRecords; }
  Safety safety() const override { return Safety::RequiresRefresh; }
  std::string_view describe() const override {
    return "Drop pivot table source copies that Excel can rebuild from this workbook (refreshes on open)";
  }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
};

// Id 9, the last registry slot; destructive, with no scan and no savings override.
class DataModel final : public Transform {
 public:
  TransformId id() const override { return TransformId::DataModel; }
  Safety safety() const override { return Safety::Destructive; }
  std::string_view describe() const override {
    return "Remove the Power Pivot data model (queries must be re-run to restore it)";
  }
  Result<std::vector<Edit>> plan(const PlanContext& context) const override;
};

}  // namespace korvane::transforms
