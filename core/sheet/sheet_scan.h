// The facts that the worksheet scan gathers for one worksheet, and the
// per-cell records that the worksheet passes share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sheet/cf_areas.h"
#include "sheet/cf_rules.h"
#include "sheet/column_styles.h"
#include "sheet/index_set.h"
#include "support/xml/xml_event.h"

namespace korvane {

// Last row and last column of a worksheet area; 0 means nothing on that axis.
// Only ever widened.
struct Extent {
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  void widen(std::uint32_t row, std::uint32_t col) {
    if (row > last_row) last_row = row;
    if (col > last_col) last_col = col;
  }
  friend bool operator==(const Extent&, const Extent&) = default;
};

// Content-less cells of one style within a column.
struct BlankStyleTally {
  std::uint64_t count = 0;
  std::uint32_t last_row = 0;
  friend bool operator==(const BlankStyleTally&, const BlankStyleTally&) = default;
};

// One column's positioned cells.
struct ColumnTally {
  std::uint64_t cells = 0;
  std::map<std::uint32_t, BlankStyleTally> blank_styles;  // by cell style
  std::uint32_t last_visible_blank_row = 0;  // blank whose style differs from what it inherits
  std::uint32_t last_empty_string_row = 0;   // blank that matches but has an f, t, v or is child
  // The style of the column's first positioned cell, and how many rows hold
  // a cell of it, each row counted once (rows 1 to 1,048,576, taken in
  // ascending order; a repeated or earlier row is not counted again). Only
  // a column where this covers every row can take the style as its own.
  std::uint32_t first_style = 0;
  std::uint64_t first_style_rows = 0;
  std::uint32_t first_style_last_row = 0;

  // Counts a positioned cell of the column.
  void count_cell(std::uint32_t row, std::uint32_t style);
  friend bool operator==(const ColumnTally&, const ColumnTally&) = default;
};

// What the c element being read holds so far.
struct CellContent {
  // A formula, a non-empty value, or a child other than f, v and is (an
  // extension list, say), which carries data of its own.
  bool has_content = false;
  bool has_children = false;  // an f, v or is child, or a t inside one
  bool in_value = false;      // inside an f or v child, or a t inside is
  std::uint32_t depth = 0;    // elements open inside the cell
  bool in_inline_string = false;  // inside the cell's is child

  // Updates the flags with one event read inside the cell.
  void note(const xml::Event& event);
  friend bool operator==(const CellContent&, const CellContent&) = default;
};

// The scan's record of the cell being read.
struct ScannedCell {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  std::uint32_t style = 0;  // 4294967295 for an unreadable s
  CellContent content;
  bool shared_string = false;      // t is exactly "s"
  bool matches_inherited = false;  // its style shows what its row or column gives
  bool draws_nothing = false;      // its style is one of the invisible formats
  bool restyled = false;           // its style is not exactly what its row or column gives
  bool formats = false;            // it has an s, and not its row's format
};

struct SheetScan {
  // The conditionalFormatting children of the worksheet element (with an
  // end tag) that may join a merge (sheet::may_join_merge), by their rule's
  // body. Only those are held: a worksheet may have very many.
  std::map<std::string, CfRuleGroup, std::less<>> cf_groups;
  std::vector<std::uint32_t> cf_priorities;  // of every cfRule, any prefix, in document order
  // cfRule elements whose priority cannot be read (sheet::cf_priority): one
  // present but not a number, or one missing from a rule of the worksheet's
  // own conditional formats (an extension's rule may leave it to the rule
  // it extends). Where not 0, nothing merges: a merged rule's place among
  // such rules is unknown.
  std::uint64_t cf_unread_priorities = 0;
  // Where every conditionalFormatting child of the worksheet element (with
  // an end tag) applies, by its number, mergeable or not.
  CfAreas cf_areas;
  std::set<std::uint32_t> styles_used;  // from c, row and col elements
  IndexSet shared_strings_used;  // runs of consecutive indexes: a worksheet's are mostly dense
  ColumnStyles column_styles;  // columns 1 to 16,384 to the style of the last col covering them
  std::uint64_t cell_count = 0;
  // c elements whose r is missing or does not parse, and row elements whose
  // r is missing or not a number. Where either is not 0 the positions of the
  // worksheet's cells are guesses: no cell or row of it may be dropped.
  std::uint64_t unreferenced_cells = 0;
  std::uint64_t unreferenced_rows = 0;
  // c elements whose position does not come after the previous cell's, and
  // row elements whose number does not come after the previous row's: a
  // repeated or earlier one shares its place with another, which dropping
  // either of them would show. Where not 0, nothing is dropped.
  std::uint64_t unordered_cells = 0;
  std::uint64_t unordered_rows = 0;
  // row elements not directly in the worksheet's sheetData, c elements
  // not directly in such a row and col elements not directly in the
  // worksheet's cols: readers do not take them as rows, cells or column
  // definitions, so dropping one changes what holds it. Also c elements whose r names
  // another row than their row's: which row's format they inherit is a
  // guess. Where not 0, nothing is dropped.
  std::uint64_t misplaced_elements = 0;
  // col elements that readers take differently from each other
  // (sheet::ColumnDefinitions): one covering a column that an earlier one
  // covers, starting at column 0, or with bounds that do not read. Where
  // not 0, which col gives a column its look is a guess, for the cells that
  // inherit it as for a style hoisted onto it: nothing is dropped or hoisted.
  std::uint64_t doubtful_columns = 0;
  // ref and sqref values of the ranges that the passes keep cells for
  // (merges, hyperlinks, formulas' ranges and the like) with a reference
  // that does not read (sheet::range_reach): which cells they cover is a
  // guess, so where not 0 nothing is dropped.
  std::uint64_t unread_ranges = 0;
  std::map<std::uint32_t, ColumnTally> column_tallies;
  std::uint64_t self_closing_cells = 0;
  std::uint64_t blank_cells = 0;  // positioned cells without content
  std::uint64_t empty_value_cells = 0;  // blank cells that still hold a value element or an inline string
  Extent content_extent;
  // Cells that the used-range reductions must keep (formula refs, merges,
  // tables and the like).
  Extent anchored_extent;
  Extent dimension_extent;
  Extent visible_blank_extent;  // blanks whose style differs from what they inherit
  Extent empty_string_extent;   // matching blanks with an empty value
  // Blanks of a format that draws nothing under a row or column format that
  // does: dropping them would let that paint show.
  Extent unpainting_blank_extent;
  // Blanks whose format is not exactly the one they inherit: on a protected
  // sheet they may differ in their protection.
  Extent restyled_blank_extent;
  std::uint32_t max_row = 0;
  std::uint32_t max_col = 0;
  // LibreOffice paints a row's format past the row's cells only where the
  // worksheet's cells reach over some column of the row that the row leaves
  // to its format (typed::kRowPaintReadings), and a blank reaches only when
  // written with an s other than its row's format. Where a row whose format
  // draws on a blank is painted so, and only blanks reach that far: the
  // first such blank in the furthest column. It stays, so that a copy
  // reaches as far.
  std::optional<Extent> row_paint_reach;
  // The largest row number of a row element that carries settings
  // (row_has_settings), or of any row element where rows_hidden_by_default.
  std::uint32_t last_settings_row = 0;
  // The sheetFormatPr's zeroHeight is anything but a sure false
  // (typed::read_flag): a reader hides every row that the worksheet does
  // not write, so each row element it writes shows a row, and stays.
  bool rows_hidden_by_default = false;
  // defaultColWidth and baseColWidth of the sheetFormatPr element, as read.
  std::optional<std::string> default_col_width;
  std::optional<std::string> base_col_width;
  // Set when the worksheet has a tablePart element; cleared only when every
  // table of the worksheet was found and folded into anchored_extent.
  bool tables_unresolved = false;
  // The worksheet has a sheetProtection element that protects it
  // (protects_sheet): what its cells' formats say of locking and hiding
  // applies.
  bool protected_sheet = false;
};

// Whether some cell or row of the worksheet has no usable r, stands out of
// order or out of place, its column definitions are read differently by
// different readers, or a range it keeps cells for does not read: where the positions or what they inherit are guesses,
// hide one another or are not cells at all, no cell or row may be dropped.
inline bool has_unreferenced(const SheetScan& scan) {
  return scan.unreferenced_cells != 0 || scan.unreferenced_rows != 0 || scan.unordered_cells != 0 ||
         scan.unordered_rows != 0 || scan.misplaced_elements != 0 || scan.doubtful_columns != 0 ||
         scan.unread_ranges != 0;
}

// The style that the worksheet's col elements give the column; absent when
// none covers it. A lookup in the ranges, logarithmic in their number.
inline std::optional<std::uint32_t> style_of_column(const SheetScan& scan, std::uint32_t column) {
  return scan.column_styles.style_of(column);
}

// Worksheet part name (as stored) to its facts.
using SheetScans = std::map<std::string, SheetScan>;

// Records a cell that just ended in the tallies when it has no content, with
// the cell's column tally already found (none past the last column: such a
// cell widens the extents but has no tally). True when that added a style
// to its column's blank_styles.
bool record_blank_cell(SheetScan& scan, const ScannedCell& cell, ColumnTally* tally);

}  // namespace korvane
