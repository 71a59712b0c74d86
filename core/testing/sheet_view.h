// What a worksheet shows, as each modelled reader of the format takes it
// (testing/reader_models.h), for tests and fuzz targets that judge a
// rewritten copy against its source.
//
// Deliberately written apart from the worksheet passes: it reads the XML
// with the pull reader alone and keeps its own reading rules (positions,
// sqref ranges, column runs, flags and numbers as each reader spells
// them), so that a wrong decision shared by the rewrite and its
// verification shows up as a difference here.
//
// The view is sparse: cells and rows as maps, columns as runs, conditional
// formats and merges as rectangles. Nothing is ever kept per position of the
// whole grid.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/reader_models.h"
#include "vocabulary/result.h"

namespace korvane::testing {

inline constexpr std::uint32_t kViewRows = 1'048'576;
inline constexpr std::uint32_t kViewColumns = 16'384;
// A style attribute that is present but not a number: never a real format.
inline constexpr std::uint32_t kUnreadViewStyle = 0xFFFF'FFFFu;
// What a position that no cell, row or column styles shows: the Normal
// cell style's format, which need not be format 0.
inline constexpr std::uint32_t kUnstyledViewStyle = 0xFFFF'FFFEu;

// Rows and columns are 1-based and inclusive.
struct ViewRect {
  std::uint32_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
  bool holds(std::uint32_t row, std::uint32_t col) const {
    return first_row <= row && row <= last_row && first_col <= col && col <= last_col;
  }
  friend auto operator<=>(const ViewRect&, const ViewRect&) = default;
};

// Which column letters a reference may be written in.
enum class RefLetters : std::uint8_t {
  Capitals,
  // Either case: every modelled reader places a cell r="b2" at B2 and
  // merges mergeCell ref="a1:h1".
  EitherCase,
};

// The ranges of a sqref or ref text: A1, A1:B2, A:C (whole columns), 2:5
// (whole rows), '$' ignored. A token that is not one of these or that lies
// outside the grid (row 0, a row past 1,048,576, a column past XFD) covers
// nothing, as it does for a reader.
std::vector<ViewRect> view_ranges(std::string_view text, RefLetters letters = RefLetters::Capitals);

enum class ViewContent : std::uint8_t {
  None,         // no formula, no value element
  EmptyString,  // a value element whose text is empty, no formula
  Value,        // a formula, a value with text, or a child beside them
};

struct ViewCell {
  std::uint32_t style = 0;  // the cell's own s; 0 when missing
  ViewContent content = ViewContent::None;
  std::string value;  // the cell's type and children as written (every child), for Value
  friend bool operator==(const ViewCell&, const ViewCell&) = default;
};

struct ViewRow {
  std::optional<std::uint32_t> style;  // s, only with customFormat read true
  bool hidden = false;
  std::string height;  // ht as written, empty when missing
  friend bool operator==(const ViewRow&, const ViewRow&) = default;
};

// The look of a run of columns.
struct ViewColumn {
  bool defined = false;  // some col element covers it
  // Width as a number's text; "missing" for a col without width, which
  // readers show at zero width; empty for a column that no col defines
  // (it shows at ReaderView::default_width).
  std::string width;
  bool hidden = false;
  std::uint32_t style = 0;
  friend bool operator==(const ViewColumn&, const ViewColumn&) = default;
};

struct ViewRule {
  std::vector<ViewRect> ranges;  // of its conditionalFormatting element
  // An integer with the white space around it dropped, as the schema reads
  // it; none when missing or not one, which readers each take their own way.
  std::optional<std::int64_t> priority;
  std::size_t order = 0;         // document order among all rules
  std::size_t element = 0;       // document order of its conditionalFormatting element
  std::string body;              // the rule without its priority, canonical
};

// How a reader takes col elements that cover one column twice, or start at
// column 0: readers differ, and a copy must show what the source shows to
// each of them.
enum class ColumnReading : std::uint8_t {
  LastDefinition,   // a later col overrides an earlier one; one from column 0 starts at A
  FirstDefinition,  // the first col covering a column gives its look; one from column 0 is ignored
};
inline constexpr ColumnReading kColumnReadings[] = {ColumnReading::LastDefinition, ColumnReading::FirstDefinition};

// How a reader ranks the rules over one position.
enum class RuleOrder : std::uint8_t {
  Priority,  // by priority, then document order: the format's own reading
  // Element by element in document order, within one by priority: readers
  // that apply each conditionalFormatting element in turn.
  Document,
};

// A worksheet as one reader takes it.
struct ReaderView {
  std::map<std::pair<std::uint32_t, std::uint32_t>, ViewCell> cells;  // (row, column)
  std::map<std::uint32_t, ViewRow> rows;
  // Column runs: a key starts a run that lasts until the next key. One map
  // per ColumnReading: `columns` as LastDefinition reads them.
  std::map<std::uint32_t, ViewColumn> columns{{1, ViewColumn{}}};
  std::map<std::uint32_t, ViewColumn> first_columns{{1, ViewColumn{}}};
  std::vector<ViewRule> rules;  // conditional formats, direct children only
  std::set<ViewRect> merges;
  // Everything else of the worksheet (extension lists, drawings, page
  // setup...), one canonical text per event; white space between markup
  // left out.
  std::vector<std::string> other;
  // The width, as a number's text, of a column that no col defines: the
  // defaultColWidth of sheetFormatPr, else what its baseColWidth (8 when
  // missing) gives with the usual default font, digits 7 px wide.
  std::string default_width;
  // The ranges of the worksheet's own dimension element: readers that
  // trust it read no cell outside them. Empty without one, or when its ref
  // does not read.
  std::vector<ViewRect> dimension;
  // The last row and column holding a cell with a value or formula.
  std::uint32_t last_data_row = 0, last_data_col = 0;
  // The worksheet has a sheetProtection element whose sheet flag some
  // reader takes for true: readers refuse typing into its locked cells and
  // hide the formulas of its hidden ones. Without the flag, or with it
  // false, the element protects nothing.
  bool protected_sheet = false;
  // Every row that the worksheet does not write is hidden (sheetFormatPr
  // zeroHeight, for a reader that takes it).
  bool unwritten_rows_hidden = false;

  // Reads a worksheet part as the reader does. Fails where the XML reader
  // fails.
  static Result<ReaderView> read(std::string_view xml, const ReaderModel& reader);

  // What a position shows: the cell's own format, else the row's, else that
  // of a col covering it (0 without a style), else kUnstyledViewStyle.
  std::uint32_t style_at(std::uint32_t row, std::uint32_t col,
                         ColumnReading reading = ColumnReading::LastDefinition) const;
  const ViewCell* cell_at(std::uint32_t row, std::uint32_t col) const;
  const ViewColumn& column_at(std::uint32_t col, ColumnReading reading = ColumnReading::LastDefinition) const;
  // The width a column shows at: its own, else the default width.
  const std::string& width_at(std::uint32_t col, ColumnReading reading = ColumnReading::LastDefinition) const;
  // Whether the position lies inside the dimension; false without one.
  bool in_dimension(std::uint32_t row, std::uint32_t col) const;
  // The bodies of the conditional-format rules over a position, in the
  // order they apply: priority, then document order; a rule met again
  // later is left out, since applying it twice shows the same.
  // `unread_rank`: where a priority that cannot be read ranks, in units of
  // half a priority (2p ranks as p, 2p - 1 just before it); last when none.
  std::vector<std::string> rules_at(std::uint32_t row, std::uint32_t col, RuleOrder order = RuleOrder::Priority,
                                    std::optional<std::int64_t> unread_rank = std::nullopt) const;
  // Whether the row is hidden: its own flag where the worksheet writes it,
  // else unwritten_rows_hidden.
  bool row_hidden(std::uint32_t row) const;
};

// A worksheet as each modelled reader takes it.
struct SheetView {
  std::vector<ReaderView> readings;  // one per reader, in the order of kReaders

  // Reads a worksheet part. Fails where the XML reader fails, and on a
  // control character that XML 1.0 does not allow (readers refuse it).
  static Result<SheetView> read(std::string_view xml);
};

}  // namespace korvane::testing
