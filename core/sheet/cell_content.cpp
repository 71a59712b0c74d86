#include <cstdint>
#include <limits>

#include "sheet/cell_refs.h"
#include "sheet/sheet_scan.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"

namespace korvane {
namespace {

enum class CellChild : std::uint8_t { Other, Formula, Value, InlineString };

// f is a formula; t and v hold values; is holds an inline string. Of the
// cell's own children only f, v and is are these: a t there is data of
// another kind, like any other element beside the value.
CellChild child_kind(std::string_view qualified_name, bool direct) {
  const std::string_view name = xml::local_name(qualified_name);
  if (name.size() == 1) {
    if (name[0] == 'f') return CellChild::Formula;
    if (name[0] == 'v' || (name[0] == 't' && !direct)) return CellChild::Value;
  } else if (name == "is") {
    return CellChild::InlineString;
  }
  return CellChild::Other;
}

}  // namespace

void CellContent::note(const xml::Event& event) {
  switch (event.kind()) {
    case xml::EventKind::StartTag:
    case xml::EventKind::EmptyTag: {
      const bool start = event.kind() == xml::EventKind::StartTag;
      const bool direct = depth == 0;
      const CellChild child = child_kind(event.name(), direct);
      if (start && depth < std::numeric_limits<std::uint32_t>::max()) ++depth;
      if (child == CellChild::Other) {
        // Inside an inline string its runs and their properties are text;
        // beside the value, an element is data that readers keep.
        if (direct) has_content = true;
        return;
      }
      has_children = true;
      if (child == CellChild::InlineString) {
        if (direct && start) in_inline_string = true;
        return;
      }
      if (child == CellChild::Formula) has_content = true;
      in_value = start;
      return;
    }
    case xml::EventKind::EndTag: {
      if (depth > 0) --depth;
      if (depth == 0) in_inline_string = false;
      const CellChild child = child_kind(event.name(), depth == 0);
      if (child == CellChild::Formula || child == CellChild::Value) in_value = false;
      return;
    }
    case xml::EventKind::Text:
      // Text events are never empty; white space is content too. In an
      // inline string outside its t elements, white space is markup, but
      // other text is a value that some reader may show.
      if (in_value && !event.raw().empty()) has_content = true;
      if (in_inline_string && !has_content && event.raw().find_first_not_of(" \t\r\n") != std::string_view::npos) {
        has_content = true;
      }
      return;
    case xml::EventKind::CData:
    case xml::EventKind::Reference:
      if (in_value || in_inline_string) has_content = true;
      return;
    default:
      return;
  }
}

void ColumnTally::count_cell(std::uint32_t row, std::uint32_t style) {
  if (cells++ == 0) first_style = style;
  if (style != first_style || row <= first_style_last_row || row > sheet::kMaxRow) return;
  ++first_style_rows;
  first_style_last_row = row;
}

bool record_blank_cell(SheetScan& scan, const ScannedCell& cell, ColumnTally* tally) {
  if (cell.content.has_content) return false;
  ++scan.blank_cells;
  if (cell.content.has_children) ++scan.empty_value_cells;
  bool added = false;
  if (tally != nullptr) {
    const auto [entry, inserted] = tally->blank_styles.try_emplace(cell.style);
    added = inserted;
    BlankStyleTally& style = entry->second;
    ++style.count;
    if (cell.row > style.last_row) style.last_row = cell.row;
  }
  if (cell.restyled) scan.restyled_blank_extent.widen(cell.row, cell.column);
  if (!cell.matches_inherited) {
    if (tally != nullptr && cell.row > tally->last_visible_blank_row) tally->last_visible_blank_row = cell.row;
    scan.visible_blank_extent.widen(cell.row, cell.column);
    if (cell.draws_nothing) scan.unpainting_blank_extent.widen(cell.row, cell.column);
  } else if (cell.content.has_children) {
    if (tally != nullptr && cell.row > tally->last_empty_string_row) tally->last_empty_string_row = cell.row;
    scan.empty_string_extent.widen(cell.row, cell.column);
  }
  return added;
}

}  // namespace korvane
