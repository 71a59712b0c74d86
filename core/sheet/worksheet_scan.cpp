#include "sheet/worksheet_scan.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sheet/cell_refs.h"
#include "sheet/cell_tag.h"
#include "sheet/column_definitions.h"
#include "sheet/inherited_style.h"
#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_errors.h"
#include "sheet/worksheet_tags.h"
#include "support/saturating.h"
#include "support/text.h"
#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {
namespace {

// The event budget of one worksheet; none when the limit is 0 or the
// product does not fit.
std::optional<std::uint64_t> event_budget(const Limits& limits) {
  const std::uint64_t events = limits.metadata_xml_events;
  if (events == 0 || events > std::numeric_limits<std::uint64_t>::max() / kWorksheetEventFactor) {
    return std::nullopt;
  }
  return events * kWorksheetEventFactor;
}

void widen(Extent& extent, CellRef reach) { extent.widen(reach.row, reach.col); }

// The tags the scan reads, told apart by length and first letter before one
// comparison: a worksheet is mostly c, v and row tags, and a chain of
// string comparisons per tag costs more than the rest of the cell.
enum class Tag {
  Other, Cell, Formula, Row, Col, Cols, Dimension, Anchored, SqrefOnly, ConditionalFormatting, CfRule, TablePart,
  SheetFormatPr, SheetData, SheetProtection
};

Tag classify(std::string_view name) {
  if (name.empty()) return Tag::Other;
  const auto is = [&](std::string_view known, Tag tag) { return name == known ? tag : Tag::Other; };
  switch (name.size()) {
    case 1:
      return name[0] == 'c' ? Tag::Cell : name[0] == 'f' ? Tag::Formula : Tag::Other;
    case 3:
      return name[0] == 'r' ? is("row", Tag::Row) : name[0] == 'c' ? is("col", Tag::Col) : Tag::Other;
    case 4:
      return name[0] == 'c' ? is("cols", Tag::Cols) : Tag::Other;
    case 6:
      return name[0] == 'c' ? is("cfRule", Tag::CfRule) : Tag::Other;
    case 7:
      return name[0] == 'd' ? is("dataRef", Tag::Anchored) : Tag::Other;
    case 9:
      if (name[0] == 'd') return is("dimension", Tag::Dimension);
      if (name[0] == 'm') return is("mergeCell", Tag::Anchored);
      if (name[0] == 'h') return is("hyperlink", Tag::Anchored);
      if (name[0] == 's') {
        if (name[1] == 'h') return is("sheetData", Tag::SheetData);
        return name[1] == 'o' ? is("sortState", Tag::Anchored) : is("sparkline", Tag::Anchored);
      }
      if (name[0] == 't') return is("tablePart", Tag::TablePart);
      return Tag::Other;
    case 10:
      return name[0] == 'a' ? is("autoFilter", Tag::Anchored) : Tag::Other;
    case 12:
      return name[0] == 'i' ? is("ignoredError", Tag::SqrefOnly) : Tag::Other;
    case 13:
      return name[0] == 's' ? is("sheetFormatPr", Tag::SheetFormatPr) : Tag::Other;
    case 14:
      if (name[0] == 'd') return is("dataValidation", Tag::SqrefOnly);
      if (name[0] == 'p') return is("protectedRange", Tag::Anchored);
      return Tag::Other;
    case 15:
      return name[0] == 's' ? is("sheetProtection", Tag::SheetProtection) : Tag::Other;
    case 21:
      return name[0] == 'c' ? is("conditionalFormatting", Tag::ConditionalFormatting) : Tag::Other;
    default:
      return Tag::Other;
  }
}

// The local name of a start, empty or end tag, classified; Other for the
// rest of the events.
Tag tag_of(const xml::Event& event) {
  const xml::EventKind kind = event.kind();
  if (kind != xml::EventKind::StartTag && kind != xml::EventKind::EmptyTag && kind != xml::EventKind::EndTag) {
    return Tag::Other;
  }
  return classify(xml::local_name(event.name()));
}

// Style indexes below this are marked in a flat table rather than a set:
// a workbook's cell formats are numbered from 0 and rarely run past a few
// thousand.
constexpr std::uint32_t kFlatStyles = 1u << 16;

// The set of style indexes met, with the common ones in a flat table that
// grows to the largest of them.
class StyleSet {
 public:
  void insert(std::uint32_t style) {
    if (style < kFlatStyles) {
      if (style >= seen_.size()) seen_.resize(std::max<std::size_t>(style + 1, 2 * seen_.size()), false);
      if (!seen_[style]) {
        seen_[style] = true;
        ++flat_count_;
      }
      return;
    }
    rest_.insert(style);
  }
  std::uint64_t size() const { return flat_count_ + rest_.size(); }
  // Adds every style met to `into`.
  void move_into(std::set<std::uint32_t>& into) {
    for (std::uint32_t style = 0; style < seen_.size(); ++style) {
      if (seen_[style]) into.insert(into.end(), style);
    }
    into.merge(rest_);
  }

 private:
  std::vector<bool> seen_;
  std::uint64_t flat_count_ = 0;
  std::set<std::uint32_t> rest_;
};

// blank_matches_inherited with its answer for the last inputs kept: the
// cells of a run share their style, their row's and mostly their column's.
class InheritedMatch {
 public:
  explicit InheritedMatch(const styles::FormatSet& invisible) : invisible_(invisible) {}

  bool matches(std::uint32_t style, bool row_styled, std::uint32_t row_style, bool column_styled,
               std::uint32_t column_style) {
    const Inputs inputs{style, row_styled ? row_style : 0, column_styled ? column_style : 0, row_styled,
                        column_styled};
    if (!last_ || !(last_->inputs == inputs)) {
      last_ = Answer{inputs, blank_matches_inherited(style, row_styled, row_style, column_styled, column_style,
                                                     invisible_),
                     invisible_.contains(style),
                     !blank_matches_inherited(style, row_styled, row_style, column_styled, column_style, kExactly)};
    }
    return last_->matches;
  }
  // Whether the style of the last call draws nothing.
  bool draws_nothing() const { return last_ && last_->draws_nothing; }
  // Whether the style of the last call is not exactly what it inherits.
  bool restyled() const { return last_ && last_->restyled; }

 private:
  struct Inputs {
    std::uint32_t style = 0;
    std::uint32_t row_style = 0;
    std::uint32_t column_style = 0;
    bool row_styled = false;
    bool column_styled = false;
    friend bool operator==(const Inputs&, const Inputs&) = default;
  };
  struct Answer {
    Inputs inputs;
    bool matches = false;
    bool draws_nothing = false;
    bool restyled = false;
  };
  inline static const styles::FormatSet kExactly;  // no two formats alike
  const styles::FormatSet& invisible_;
  std::optional<Answer> last_;
};

// The first column of each row with a format that draws on a blank that no
// cell of the row formats, where LibreOffice's paint of the row's format
// may start. Of those, the two furthest: a row that formats every column up
// to the worksheet's reach starts just past it, and paints nothing there.
class RowPaintStarts {
 public:
  void start_row(bool painted) {
    open_ = painted;
    next_ = 1;
    start_ = 0;
  }
  // A cell of the row, in order; `formats`: it has an s other than the row's format.
  void note_cell(std::uint32_t column, bool formats) {
    if (!open_ || start_ != 0) return;
    if (formats && column == next_) {
      ++next_;
    } else {
      start_ = next_;
    }
  }
  void end_row() {
    if (!open_) return;
    open_ = false;
    const std::uint32_t start = start_ != 0 ? start_ : next_;
    if (start > furthest_) {
      second_ = furthest_;
      furthest_ = start;
    } else if (start < furthest_ && start > second_) {
      second_ = start;
    }
  }
  // The furthest start within the columns up to `reach`; 0 when none.
  std::uint32_t furthest_within(std::uint32_t reach) const { return furthest_ <= reach ? furthest_ : second_; }

 private:
  bool open_ = false;
  std::uint32_t next_ = 1;   // the column after the row's formatted ones
  std::uint32_t start_ = 0;  // the first column left to the row's format; 0 before it is met
  std::uint32_t furthest_ = 0;
  std::uint32_t second_ = 0;
};

class WorksheetScanner {
 public:
  WorksheetScanner(std::string_view part, const styles::FormatSet& invisible, ScanBudget& budget,
                   ConditionalFormatBlocks formats)
      : part_(part),
        invisible_(invisible),
        inherited_(invisible),
        budget_(budget),
        hold_formats_(formats == ConditionalFormatBlocks::Held) {}

  // Whether take_conditional_format_event must see the event: only a held
  // format's events, cfRule tags and the worksheet element's start tag, so
  // that the reading loop builds no Result for the rest. `depth`: the
  // elements open after the event. `tag`: tag_of the event.
  bool wants_format_event(Tag tag, std::size_t depth) {
    depth_ = depth;
    return hold_formats_ && (open_format_ || tag == Tag::CfRule || depth == 1);
  }

  // Steps 3 and 4 of the reading loop: cfRule priorities, and the events of
  // an open conditional format; for events that wants_format_event chose.
  // True when the event was taken by the conditional format.
  Result<bool> take_conditional_format_event(const xml::Event& event, Tag tag, std::size_t depth) {
    return take_held_format_event(event, tag, depth);
  }

  // Counts the entries that the sets and maps gained since the last call;
  // called every few thousand events, which bounds what they gain between.
  Status count_entries() {
    const std::uint64_t entries = styles_used_.size() + scan_.shared_strings_used.run_count() +
                                  scan_.column_tallies.size() + blank_style_entries_ +
                                  scan_.column_styles.range_count() + column_definitions_.range_count();
    const std::uint64_t gained = entries > counted_entries_ ? entries - counted_entries_ : 0;
    counted_entries_ = std::max(counted_entries_, entries);
    return budget_.hold_entries(gained);
  }

  // `tag`: tag_of the event.
  void handle(const xml::Event& event, Tag tag) {
    if (cell_ && content_still_read()) cell_->content.note(event);
    switch (event.kind()) {
      case xml::EventKind::StartTag:
      case xml::EventKind::EmptyTag:
        handle_tag(event, tag);
        return;
      case xml::EventKind::EndTag:
        handle_end_tag(tag);
        return;
      case xml::EventKind::Text:
      case xml::EventKind::CData:
      case xml::EventKind::Reference:
        handle_value(event);
        return;
      default:
        return;
    }
  }

  // At the end of input: the scan, or the element that was left open.
  Result<SheetScan> finish() {
    if (cell_) return truncated(part_, "a cell");
    if (in_row_) return truncated(part_, "a row");
    KORVANE_TRY(count_entries());
    // A sheetFormatPr after the rows still hides the rows not written.
    if (scan_.rows_hidden_by_default) scan_.last_settings_row = std::max(scan_.last_settings_row, furthest_row_);
    styles_used_.move_into(scan_.styles_used);
    row_paint_starts_.end_row();
    // Cells with content keep their reach themselves.
    const std::uint32_t reach = std::max(scan_.content_extent.last_col, furthest_formatting_blank_.last_col);
    if (row_paint_starts_.furthest_within(reach) > scan_.content_extent.last_col) {
      scan_.row_paint_reach = furthest_formatting_blank_;
    }
    return std::move(scan_);
  }

 private:
  // Whether the open cell's events still change what the scan records of
  // it. Once it has content, only a shared string's index is still to be
  // read, for which the scan follows its value; every other cell is then
  // settled, and most cells have their value soon after their start tag.
  bool content_still_read() const { return !cell_->content.has_content || cell_->shared_string; }

  // The events of a held conditional format, and the cfRule priorities.
  Result<bool> take_held_format_event(const xml::Event& event, Tag tag, std::size_t depth) {
    if (tag == Tag::CfRule && event.kind() != xml::EventKind::EndTag) KORVANE_TRY(note_priority(event));
    if (depth == 1 && event.kind() == xml::EventKind::StartTag) root_prefix_ = xml::name_prefix(event.name());
    if (!open_format_) return false;
    if (event.kind() == xml::EventKind::EndOfInput) return truncated(part_, "a conditional format");
    // No row or cell stands in a conditional format (see note_place).
    if ((tag == Tag::Cell || tag == Tag::Row) && event.is_start_or_empty_tag()) ++scan_.misplaced_elements;
    KORVANE_TRY(budget_.hold_bytes(held_bytes(event.raw())));
    open_bytes_ += held_bytes(event.raw());
    open_format_->emplace_back(event);
    // The end tag that closes the block's start tag, whatever it names.
    if (event.kind() == xml::EventKind::EndTag && depth == 1) KORVANE_TRY(close_conditional_format());
    return true;
  }


  // What holding a copy of an event costs: the copy, room for it in a list
  // that grows by doubling, and its bytes.
  static std::uint64_t held_bytes(std::string_view raw) { return 2 * sizeof(xml::OwnedEvent) + raw.size(); }

  Status note_priority(const xml::Event& tag) {
    const auto value = attr_view(tag, "priority", scratch_);
    const auto priority = value ? cf_priority(*value) : std::nullopt;
    if (!priority) {
      if (value || open_format_) ++scan_.cf_unread_priorities;
      return {};
    }
    KORVANE_TRY(budget_.hold_bytes(2 * sizeof(std::uint32_t)));
    scan_.cf_priorities.push_back(*priority);
    return {};
  }

  // Where every block applies is kept. Only a block that may join a merge
  // is held: the first of each rule body whole, any later one as a
  // candidate of that body's group.
  Status close_conditional_format() {
    std::vector<xml::OwnedEvent> events = std::move(*open_format_);
    open_format_.reset();
    budget_.release_bytes(open_bytes_);
    open_bytes_ = 0;
    CfBlock block;
    block.sqref = attr(events.front().view(), "sqref").value_or("");
    block.rules = cf_rules(events);
    block.events = std::move(events);
    scan_.cf_areas.add(block.sqref);
    KORVANE_TRY(budget_.hold_bytes(scan_.cf_areas.last_held_bytes()));
    // An element in another namespace than the worksheet's is one that
    // readers skip: it must not lend its ranges to one they read.
    if (xml::name_prefix(block.events.front().name()) != root_prefix_ || !may_join_merge(block)) return {};
    CfCandidate candidate{format_index_, block.rules.front().priority, block.sqref};
    std::uint64_t held = 2 * sizeof(CfCandidate) + heap_bytes(candidate.sqref);
    const auto group = scan_.cf_groups.find(block.rules.front().body);
    if (group != scan_.cf_groups.end()) {
      KORVANE_TRY(budget_.hold_bytes(held));
      group->second.candidates.push_back(std::move(candidate));
      return {};
    }
    const std::string& body = block.rules.front().body;
    held += kGroupBytes + heap_bytes(body) + heap_bytes(block.sqref) + heap_bytes(block.rules.front().type) +
            heap_bytes(body);
    for (const xml::OwnedEvent& event : block.events) held += held_bytes(event.raw());
    KORVANE_TRY(budget_.hold_bytes(held));
    std::string key = body;
    CfRuleGroup& added = scan_.cf_groups[std::move(key)];
    added.first = std::move(block);
    added.candidates.push_back(std::move(candidate));
    return {};
  }

  // What a group and its map entry take besides their texts and events.
  static constexpr std::uint64_t kGroupBytes = sizeof(CfRuleGroup) + sizeof(CfRule) + 64;
  // Bytes a text takes beyond its own object.
  static std::uint64_t heap_bytes(const std::string& text) { return text.size() < 16 ? 0 : text.capacity() + 1; }

  void handle_tag(const xml::Event& tag, Tag kind) {
    switch (kind) {
      case Tag::Cell:
        note_place(in_row_, tag, 4);
        start_cell(tag);
        if (tag.kind() == xml::EventKind::EmptyTag) end_cell();
        return;
      case Tag::Formula:
        if (cell_) scan_.content_extent.widen(cell_->row, cell_->column);
        widen_anchored(tag, "ref");
        return;
      case Tag::Row:
        note_place(in_sheet_data_ && !in_row_, tag, 3);
        start_row(tag);
        return;
      case Tag::SheetData:
        if (tag.kind() == xml::EventKind::StartTag && depth_ == 2) in_sheet_data_ = true;
        return;
      case Tag::Cols:
        if (tag.kind() == xml::EventKind::StartTag && depth_ == 2) in_cols_ = true;
        return;
      case Tag::Col:
        note_place(in_cols_, tag, 3);
        record_column(tag);
        return;
      case Tag::Dimension:
        if (const auto ref = attr_view(tag, "ref", scratch_)) widen(scan_.dimension_extent, literal_extent(*ref));
        return;
      case Tag::Anchored:
        widen_anchored(tag, "ref");
        widen_anchored(tag, "sqref");
        return;
      case Tag::SqrefOnly:
        widen_anchored(tag, "sqref");
        return;
      case Tag::ConditionalFormatting:
        widen_anchored(tag, "sqref");
        // Only the worksheet's own children are its conditional formats; one
        // inside an extension is that extension's content.
        if (hold_formats_ && tag.kind() == xml::EventKind::StartTag && depth_ == 2) {
          format_index_ = formats_opened_++;
          open_format_.emplace(1, xml::OwnedEvent(tag));
        }
        return;
      case Tag::TablePart:
        scan_.tables_unresolved = true;
        return;
      case Tag::SheetFormatPr:
        scan_.default_col_width = attr(tag, "defaultColWidth");
        scan_.base_col_width = attr(tag, "baseColWidth");
        if (const auto zero_height = attr_view(tag, "zeroHeight", scratch_)) {
          if (typed::read_flag(*zero_height) != typed::Flag::False) scan_.rows_hidden_by_default = true;
        }
        return;
      case Tag::SheetProtection:
        // Wherever it stands: taking a sheet for protected keeps cells only.
        if (protects_sheet(tag)) scan_.protected_sheet = true;
        return;
      case Tag::CfRule:
      case Tag::Other:
        return;
    }
  }

  // Counts a row, cell or col that does not stand where readers look for
  // it: a row directly in the worksheet's sheetData, a cell directly in such
  // a row, a col directly in the worksheet's cols. `depth`: where its start
  // tag stands. Readers do not take it as what it is named, while the
  // passes would drop it as a row or cell, or read its style as a column's.
  void note_place(bool in_its_parent, const xml::Event& tag, std::size_t depth) {
    const std::size_t open_after = tag.kind() == xml::EventKind::StartTag ? depth : depth - 1;
    if (!in_its_parent || depth_ != open_after) ++scan_.misplaced_elements;
  }

  void handle_end_tag(Tag kind) {
    if (kind == Tag::SheetData && depth_ == 1) in_sheet_data_ = false;
    if (kind == Tag::Cols && depth_ == 1) in_cols_ = false;
    if (kind == Tag::Cell) {
      end_cell();
    } else if (kind == Tag::Row) {
      row_styled_ = false;
      in_row_ = false;
      row_paint_starts_.end_row();
    }
  }

  void handle_value(const xml::Event& event) {
    if (!cell_) return;
    if (cell_->content.has_content) scan_.content_extent.widen(cell_->row, cell_->column);
    if (event.kind() != xml::EventKind::Text || !cell_->content.in_value || !cell_->shared_string) return;
    if (const auto index = text::parse_unsigned_decimal(text::trim_white_space(event.raw()))) {
      scan_.shared_strings_used.insert(*index);
    }
  }

  void widen_anchored(const xml::Event& tag, std::string_view attribute) {
    const auto ranges = attr_view(tag, attribute, scratch_);
    if (!ranges) return;
    const RangeReach read = range_reach(*ranges);
    widen(scan_.anchored_extent, read.reach);
    if (!read.all_read) ++scan_.unread_ranges;
  }

  void start_row(const xml::Event& row) {
    const RowTag tag = read_row_tag(row);
    if (tag.listed_style) styles_used_.insert(*tag.listed_style);
    row_styled_ = tag.style.has_value();
    row_style_ = tag.style.value_or(0);
    row_paint_starts_.end_row();
    row_paint_starts_.start_row(row_styled_ && !invisible_.contains(row_style_));
    auto parsed = tag.number;
    // A number off the grid places the row nowhere that readers agree on.
    if (parsed && (*parsed == 0 || *parsed > kMaxRow)) parsed.reset();
    if (!parsed) ++scan_.unreferenced_rows;
    // A row must come after every one before it; one that repeats or goes
    // back may share its number with another, whose settings dropping it
    // would show.
    if (parsed && *parsed <= furthest_row_) ++scan_.unordered_rows;
    if (parsed) furthest_row_ = std::max(furthest_row_, *parsed);
    current_row_ = parsed.value_or(0);
    scan_.max_row = std::max(scan_.max_row, current_row_);
    if (tag.has_settings || scan_.rows_hidden_by_default) {
      scan_.last_settings_row = std::max(scan_.last_settings_row, current_row_);
    }
    const bool start = row.kind() == xml::EventKind::StartTag;
    if (!start) {
      row_styled_ = false;
      row_paint_starts_.end_row();
    }
    next_column_ = 1;
    in_row_ = start;
  }

  void record_column(const xml::Event& col) {
    const auto span = column_span(col);
    if (!column_definitions_.note(span)) ++scan_.doubtful_columns;
    if (!col.attribute("style")) return;
    const std::uint32_t style = style_attr(col, "style");
    styles_used_.insert(style);
    if (!span || span->max < span->min) return;
    // A worksheet has 16,384 columns: what a definition claims past them
    // (and column 0) is recorded nowhere.
    const std::uint32_t first = std::max(span->min, 1u);
    const std::uint32_t last = std::min(span->max, kMaxColumn);
    if (first <= last) scan_.column_styles.assign(first, last, style);
  }

  void start_cell(const xml::Event& tag) {
    const CellTag cell = cell_tags_.read(tag);
    std::optional<CellRef> position;
    // Readers place a cell whose reference is off the grid by its order, as
    // if it had none.
    if (cell.position && on_grid(*cell.position)) {
      position = *cell.position;
      note_order(*cell.position);
      // A cell that names another row than the one it stands in takes the
      // format of neither for certain: what it inherits is a guess.
      if (current_row_ != 0 && position->row != current_row_) ++scan_.misplaced_elements;
    } else {
      ++scan_.unreferenced_cells;
      if (current_row_ != 0) position = CellRef{next_column_, current_row_};
    }

    const std::uint32_t style = cell.style;
    styles_used_.insert(style);
    const bool shared_string = cell.shared_string;
    ++scan_.cell_count;
    if (tag.kind() == xml::EventKind::EmptyTag) ++scan_.self_closing_cells;

    if (!position) {
      cell_.reset();  // counted, otherwise ignored
      return;
    }
    scan_.max_col = std::max(scan_.max_col, position->col);
    scan_.max_row = std::max(scan_.max_row, position->row);
    // Counted cells past the last column reach the extents but no tally.
    ColumnTally* tally = tally_of(position->col);
    if (tally != nullptr) tally->count_cell(position->row, style);
    next_column_ = saturating_add<std::uint32_t>(position->col, 1);

    const auto column_style = style_of_column(scan_, position->col);
    const bool matches = inherited_.matches(style, row_styled_, row_style_, column_style.has_value(),
                                            column_style.value_or(0));
    const bool formats = cell.has_style && !(row_styled_ && style == row_style_);
    row_paint_starts_.note_cell(position->col, formats);
    cell_ = ScannedCell{position->col, position->row, style, CellContent{}, shared_string, matches,
                        inherited_.draws_nothing(), inherited_.restyled(), formats};
  }

  // A cell must come after every one before it, row by row and column by
  // column; one that repeats or goes back may share a place with another.
  void note_order(CellRef position) {
    const CellRef furthest = furthest_cell_;
    if (position.row < furthest.row || (position.row == furthest.row && position.col <= furthest.col)) {
      ++scan_.unordered_cells;
      return;
    }
    furthest_cell_ = position;
  }

  void end_cell() {
    if (!cell_) return;
    if (cell_->content.has_content) {
      // A child beside the value is content without a value or formula.
      scan_.content_extent.widen(cell_->row, cell_->column);
    } else {
      if (record_blank_cell(scan_, *cell_, tally_of(cell_->column))) ++blank_style_entries_;
      // The first such blank of a column comes in its lowest row.
      if (cell_->formats && cell_->column > furthest_formatting_blank_.last_col) {
        furthest_formatting_blank_ = {cell_->row, cell_->column};
      }
    }
    cell_.reset();
  }

  // The column's tally, made at its first cell; none past the last column.
  // The map's entries stay where they are, so each column is looked up in
  // it once.
  ColumnTally* tally_of(std::uint32_t column) {
    if (column > kMaxColumn) return nullptr;
    if (column >= tallies_.size()) tallies_.resize(std::max<std::size_t>(column + 1, 2 * tallies_.size()), nullptr);
    ColumnTally*& tally = tallies_[column];
    if (tally == nullptr) tally = &scan_.column_tallies[column];
    return tally;
  }

  std::string_view part_;
  const styles::FormatSet& invisible_;
  InheritedMatch inherited_;
  ScanBudget& budget_;
  SheetScan scan_;
  ColumnDefinitions column_definitions_;  // the col elements met so far
  StyleSet styles_used_;  // moved into scan_.styles_used at the end
  std::uint64_t blank_style_entries_ = 0;  // of every column's blank_styles
  std::uint64_t counted_entries_ = 0;      // entries already counted in the budget
  std::uint32_t current_row_ = 0;
  std::uint32_t next_column_ = 1;
  // The furthest row number and cell position read so far; 0 before any.
  std::uint32_t furthest_row_ = 0;
  CellRef furthest_cell_;
  bool row_styled_ = false;
  std::uint32_t row_style_ = 0;
  RowPaintStarts row_paint_starts_;
  // The first blank with an s other than its row's format, in the furthest
  // column of such blanks.
  Extent furthest_formatting_blank_;
  bool in_row_ = false;
  bool in_sheet_data_ = false;  // inside the worksheet's own sheetData
  bool in_cols_ = false;        // inside the worksheet's own cols
  std::optional<ScannedCell> cell_;
  const bool hold_formats_;  // a chosen reduction reads the conditional formats
  std::size_t depth_ = 0;     // elements open after the current event
  std::string root_prefix_;   // of the worksheet element's name
  std::optional<std::vector<xml::OwnedEvent>> open_format_;
  std::uint64_t open_bytes_ = 0;  // counted for the open format's events
  std::uint32_t formats_opened_ = 0;
  std::uint32_t format_index_ = 0;  // the open one's number among them
  std::string scratch_;  // attribute values that needed normalizing
  CellTagReader cell_tags_;
  // By column: its entry of scan_.column_tallies, once made; as long as the
  // largest column met.
  std::vector<ColumnTally*> tallies_;
};

}  // namespace

Result<SheetScan> scan_worksheet(InputStream& stream, std::string_view part,
                                 const styles::FormatSet& invisible, const Limits& limits,
                                 ScanBudget& budget, ProgressCallback& progress, ConditionalFormatBlocks formats) {
  xml::Reader reader(stream, xml::paired_pass_options(limits));
  budget.start_worksheet();
  WorksheetScanner scanner(part, invisible, budget, formats);
  const std::optional<std::uint64_t> event_limit = event_budget(limits);
  xml::StopCheck stop_check(part, Stage::Reading, progress);
  while (true) {
    auto event = reader.next();
    if (!event) return xml_error(part, event.error());
    if (stop_check.stops()) return Error::cancelled();
    if (stop_check.at_interval()) KORVANE_TRY(scanner.count_entries());
    const Tag tag = tag_of(*event);
    if (scanner.wants_format_event(tag, reader.depth())) {
      KORVANE_ASSIGN_OR_RETURN(const bool in_format,
                               scanner.take_conditional_format_event(*event, tag, reader.depth()));
      if (in_format) continue;
    }
    if (event->kind() == xml::EventKind::EndOfInput) return scanner.finish();
    scanner.handle(*event, tag);
    if (event_limit && stop_check.events() > *event_limit) {
      return Error::resource_limit("XML event count in " + text::excerpt(part));
    }
  }
}

}  // namespace korvane::sheet
