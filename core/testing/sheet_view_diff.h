// Judging a rewritten worksheet against its source through what both show
// (sheet_view.h): every position where they differ is a fault unless one
// of the reductions that ran exists for exactly that difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/sheet_view.h"

namespace korvane::testing {

// Which cell formats look like nothing on an empty cell.
struct ViewStyles {
  // Formats that draw nothing: no fill, no border, no text carried over
  // from a neighbour. Where the modelled readers disagree on that, those
  // that draw nothing for every one of them.
  std::set<std::uint32_t> render_nothing;
  // The formats that draw nothing as each modelled reader takes them, in
  // the order of kReaders; empty where render_nothing holds for all.
  std::vector<std::set<std::uint32_t>> render_nothing_by_reader{};
  // Formats that lay out a neighbour's text across the cell (centred across
  // the selection, fill alignment): an empty cell with one shows text.
  std::set<std::uint32_t> carry_text;

  // Formats whose own alignment centres text across cells: a reader lays
  // the text before a run of such cells over the cells that are there, so
  // the cells themselves show, not only their format.
  std::set<std::uint32_t> centre_across{};
  // How readers protect a format's cells on a protected sheet, for the
  // formats that some reader protects otherwise than a plain cell (locked,
  // formula shown): one text per reading. Some readers take the format's
  // own protection element, the defaults without one; others, without
  // one, take that of the cell style it is based on. Where the modelled
  // readers spell the flags apart, the readings of each in turn.
  std::map<std::uint32_t, std::string> protection{};
  // Readers show a position that no cell, row or column styles in the
  // Normal cell style's format (kUnstyledViewStyle in the sets above).
  // Where format 0 draws and protects as that format, for every modelled
  // reader, such a position counts as format 0, as it does where nothing
  // was read; else as kUnstyledViewStyle.
  bool format0_as_unstyled = true;
  // format0_as_unstyled as each modelled reader takes it, in the order of
  // kReaders; empty where it holds for all.
  std::vector<bool> format0_as_unstyled_by_reader{};

  // Read from a styles part (xl/styles.xml) with rules of its own and each
  // modelled reader's reading of ids, flags and fills.
  static ViewStyles read(std::string_view styles_xml);
  // The formats as one modelled reader (an index into kReaders) takes them.
  ViewStyles as_read_by(std::size_t reader) const;
  // The readings of a format's protection; the same text for every format
  // that each reader protects as a plain cell.
  std::string protection_of(std::uint32_t style) const {
    const auto found = protection.find(style);
    return found == protection.end() ? std::string(kPlainProtection) : found->second;
  }
  static constexpr std::string_view kPlainProtection = "locked/locked";
  bool draws_nothing(std::uint32_t style) const { return render_nothing.count(style) && !carry_text.count(style); }
  // The format a position shows as ReaderView::style_at gives it.
  std::uint32_t shown(std::uint32_t style) const {
    return style == kUnstyledViewStyle && format0_as_unstyled ? 0 : style;
  }
};

// The differences a reduction exists for. "Past the data" is past the last
// row or the last column of the source's cells with a value or formula.
struct ViewAllowances {
  // used-range: past the data a format that draws nothing may give way to
  // another that draws nothing.
  bool invisible_past_data = false;
  // used-range-aggressive: past the data a position may lose its paint and
  // its empty strings: it then shows a format that draws nothing, or, with
  // its cell gone, what its row or column gives. Not inside a merged
  // range, whose borders and fill readers draw from the cells it covers.
  bool paint_past_data = false;
  // empty-strings: a cell whose value is an empty string may go when the
  // position keeps its format.
  bool empty_strings = false;
  // Fuzz targets only: columns given a style without being full, as the
  // planner gives one only to a column with a cell in every row. Their
  // positions without a source cell stand for cells that such a column
  // would hold and are not judged, protection included. Not a reduction.
  std::set<std::uint32_t> assumed_full_columns;
};

struct ViewJudgement {
  std::size_t faults = 0;
  std::vector<std::string> first_faults;  // at most kReported
  // A part left out because the grid of its ranges is too large to walk.
  std::vector<std::string> not_judged;
  static constexpr std::size_t kReported = 8;
  std::string text() const;
};

// Compares source and copy position by position over the cells, rows,
// column runs (in every ColumnReading) and range boundaries of both, and
// finds the copy's cells that lie outside its dimension where the source's
// lay inside the source's: once for each modelled reader, each fault named
// with the readers that would show it.
ViewJudgement judge_views(const SheetView& source, const SheetView& copy, const ViewStyles& styles,
                          const ViewAllowances& allowed);

}  // namespace korvane::testing
