// The planning vocabulary shared by the reductions, the in-memory edits and
// the worksheet passes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/options.h"
#include "opc/source_workbook.h"
#include "sheet/sheet_scan.h"
#include "transforms/transform_id.h"

namespace korvane {

// What every planner receives; borrowed and read-only during planning.
struct PlanContext {
  const SourceWorkbook& source;
  const PartMap& parts;  // held parts by lower-cased name
  const Limits& limits;
  const SheetScans& sheets;  // empty when the worksheets were not scanned
  const std::set<std::uint32_t>& invisible;  // cell formats that render nothing
};

struct Estimate {
  std::optional<std::string> note;
  std::uint64_t bytes = 0;
  std::uint64_t parts = 0;
  Safety safety = Safety::Lossless;
  TransformId id = TransformId::CalcChain;
};

// Which content-less cells past the kept area may go.
struct EmptyCellRule {
  enum class Kind : std::uint8_t { Invisible, All };
  Kind kind = Kind::All;
  std::set<std::uint32_t> invisible;  // only for Kind::Invisible
  friend bool operator==(const EmptyCellRule&, const EmptyCellRule&) = default;
};

// The merge of one worksheet's conditional formats.
struct CfMergePlan {
  std::set<std::uint32_t> dropped;  // block indexes left out by the rewrite
  // Group's first block index to the merged conditionalFormatting element,
  // as the bytes written in that block's place.
  std::map<std::uint32_t, std::string> replacements;
  std::set<std::pair<std::string, std::string>> pairs;  // (rule body, sqref)
  friend bool operator==(const CfMergePlan&, const CfMergePlan&) = default;
};

struct Dimension {
  std::uint32_t last_col = 0;
  std::uint32_t last_row = 0;
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

// The operations of the reductions on one worksheet.
struct SheetOp {
  std::optional<CfMergePlan> merged_formats;
  std::optional<EmptyCellRule> empty_cells;
  std::optional<std::uint32_t> last_row;  // 1-based
  std::optional<std::uint32_t> last_col;  // 1-based, A is 1
  std::map<std::uint32_t, std::uint32_t> hoisted_styles;  // column to cell format
  std::optional<Dimension> dimension;
  std::optional<Dimension> dimension_if_strings_dropped;
  bool drop_empty_strings = false;

  // Folds `other` into this operation; earlier (lower-id) values come first.
  void merge(SheetOp other);
  friend bool operator==(const SheetOp&, const SheetOp&) = default;
};

// One planned change of one package part.
struct Edit {
  struct RemovePart {};
  struct RemoveContentTypeOverride {};
  struct RemoveRelationshipsTo {};
  struct SetRootAttribute { std::string name, value; };
  struct RemoveRootAttribute { std::string name; };
  struct Replace { std::string bytes; };
  struct StripElement { std::string element; };  // an element's local name
  struct Sheet { SheetOp op; };
  using Action = std::variant<RemovePart, RemoveContentTypeOverride, RemoveRelationshipsTo,
                              SetRootAttribute, RemoveRootAttribute, Replace, StripElement, Sheet>;

  std::string part;  // the part's name as the planner found it
  Action action;
};

struct Plan {
  std::vector<Edit> edits;  // the chosen reductions' edits, in id order
  std::vector<Estimate> estimates;  // exactly ten, in id order
  std::map<std::string, TransformSet> touched;  // part name to the chosen reductions naming it
};

}  // namespace korvane
