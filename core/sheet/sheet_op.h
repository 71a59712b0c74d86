// The operations of the reductions on one worksheet, which the worksheet
// passes carry out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "styles/format_set.h"
#include "styles/invisible_formats.h"

namespace korvane {

// Which content-less cells past the kept area may go.
struct EmptyCellRule {
  enum class Kind : std::uint8_t { Invisible, All };
  Kind kind = Kind::All;
  // Cell formats that draw nothing (no fill, border or centring across).
  // Under Kind::Invisible the empty cells that may go must look like what
  // they inherit through them; under Kind::All an empty cell of such a
  // format stays where its row or column paints, since dropping it would
  // let that paint show through.
  styles::FormatSet invisible;
  friend bool operator==(const EmptyCellRule&, const EmptyCellRule&) = default;
};

// What the content-less cells of some formats do besides drawing, which no
// reduction takes from them. The same for every worksheet of a workbook.
struct CellRoles {
  // Formats that centre text across cells: their cells carry the text of
  // the cell beside them, and never go.
  styles::FormatSet centred;
  // Formats whose cells some reader protects otherwise than a plain cell,
  // with their codes (styles::cell_protections). On a protected sheet a
  // cell whose code differs from what its row or column gives it stays:
  // without it the position would lock, or unlock, for typing.
  std::map<std::uint32_t, std::uint8_t> protections;
  // Whether a cell of format 0 draws and protects as a position that no
  // cell, row or column styles (styles::format0_as_unwritten): where it
  // does not, such a cell is not what it inherits there.
  styles::Format0AsUnwritten format0{true, true, true};
  friend bool operator==(const CellRoles&, const CellRoles&) = default;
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
  CellRoles roles;

  // Folds `other` into this operation; earlier (lower-id) values come first.
  void merge(SheetOp other);
  friend bool operator==(const SheetOp&, const SheetOp&) = default;
};

}  // namespace korvane
