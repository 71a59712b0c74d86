#include "sheet/worksheet_scan.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sheet/cell_refs.h"
#include "sheet/cell_tag.h"
#include "sheet/held_bytes.h"
#include "sheet/inherited_style.h"
#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_errors.h"
#include "support/text.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {
namespace {

// Progress is reported, and the stop answer heard, once per this many events.
constexpr std::uint64_t kProgressInterval = 4'096;

// The event budget of one worksheet; none when the limit is 0 or the
// product does not fit.
std::optional<std::uint64_t> event_budget(const Limits& limits) {
  const std::uint64_t events = limits.metadata_xml_events;
  if (events == 0 || events > std::numeric_limits<std::uint64_t>::max() / kWorksheetEventFactor) {
    return std::nullopt;
  }
  return events * kWorksheetEventFactor;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

void widen(Extent& extent, CellRef reach) { extent.widen(reach.row, reach.col); }

class WorksheetScanner {
 public:
  WorksheetScanner(std::string_view part, const std::set<std::uint32_t>& invisible, ScanBudget& budget,
                   ConditionalFormatBlocks formats)
      : part_(part), invisible_(invisible), budget_(budget), hold_formats_(formats == ConditionalFormatBlocks::Held) {}

  // Steps 3 and 4 of the reading loop: cfRule priorities, and the events of
  // an open conditional format. `depth`: the elements open after the event.
  // True when the event was taken by the conditional format.
  Result<bool> take_conditional_format_event(const xml::Event& event, std::size_t depth) {
    depth_ = depth;
    if (!hold_formats_) return false;
    const bool tag = event.is_start_or_empty_tag();
    if (tag && local_name(event.name()) == "cfRule") KORVANE_TRY(note_priority(event));
    if (depth == 1 && event.kind() == xml::EventKind::StartTag) root_prefix_ = name_prefix(event.name());
    if (!open_format_) return false;
    if (event.kind() == xml::EventKind::EndOfInput) return truncated(part_, "a conditional format");
    KORVANE_TRY(budget_.hold_bytes(held_bytes(event.raw())));
    open_bytes_ += held_bytes(event.raw());
    open_format_->emplace_back(event);
    // The end tag that closes the block's start tag, whatever it names.
    if (event.kind() == xml::EventKind::EndTag && depth == 1) KORVANE_TRY(close_conditional_format());
    return true;
  }

  // Counts the entries that the sets and maps gained since the last call;
  // called every few thousand events, which bounds what they gain between.
  Status count_entries() {
    const std::uint64_t entries = scan_.styles_used.size() + scan_.shared_strings_used.run_count() +
                                  scan_.column_tallies.size() + blank_style_entries_ +
                                  scan_.column_styles.range_count();
    const std::uint64_t gained = entries > counted_entries_ ? entries - counted_entries_ : 0;
    counted_entries_ = std::max(counted_entries_, entries);
    return budget_.hold_entries(gained);
  }

  void handle(const xml::Event& event) {
    if (cell_) cell_->content.note(event);
    switch (event.kind()) {
      case xml::EventKind::StartTag:
      case xml::EventKind::EmptyTag:
        handle_tag(event);
        return;
      case xml::EventKind::EndTag:
        handle_end_tag(event);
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
    return std::move(scan_);
  }

 private:
  // What holding a copy of an event costs: the copy, room for it in a list
  // that grows by doubling, and its bytes.
  static std::uint64_t held_bytes(std::string_view raw) { return 2 * sizeof(xml::OwnedEvent) + raw.size(); }

  Status note_priority(const xml::Event& tag) {
    if (const auto value = attr_view(tag, "priority", scratch_)) {
      if (const auto priority = parse_u32_value(*value)) {
        KORVANE_TRY(budget_.hold_bytes(2 * sizeof(std::uint32_t)));
        scan_.cf_priorities.push_back(*priority);
      }
    }
    return {};
  }

  static std::string_view name_prefix(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
  }

  // Only a block that may join a merge is held: the first of each rule
  // body whole, any later one as a candidate of that body's group.
  Status close_conditional_format() {
    std::vector<xml::OwnedEvent> events = std::move(*open_format_);
    open_format_.reset();
    budget_.release_bytes(open_bytes_);
    open_bytes_ = 0;
    CfBlock block;
    block.sqref = attr(events.front().view(), "sqref").value_or("");
    block.rules = cf_rules(events);
    block.events = std::move(events);
    // An element in another namespace than the worksheet's is one that
    // readers skip: it must not lend its ranges to one they read.
    if (name_prefix(block.events.front().name()) != root_prefix_ || !may_join_merge(block)) return {};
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

  void handle_tag(const xml::Event& tag) {
    const std::string_view name = local_name(tag.name());
    if (name == "c") {
      start_cell(tag);
      if (tag.kind() == xml::EventKind::EmptyTag) end_cell();
    } else if (name == "f") {
      if (cell_) scan_.content_extent.widen(cell_->row, cell_->column);
      widen_anchored(tag, "ref");
    } else if (name == "row") {
      start_row(tag);
    } else if (name == "col") {
      record_column(tag);
    } else if (name == "dimension") {
      if (const auto ref = attr_view(tag, "ref", scratch_)) widen(scan_.dimension_extent, literal_extent(*ref));
    } else if (name == "mergeCell" || name == "hyperlink" || name == "sortState" || name == "sparkline" ||
               name == "autoFilter" || name == "dataRef" || name == "protectedRange") {
      widen_anchored(tag, "ref");
      widen_anchored(tag, "sqref");
    } else if (name == "ignoredError" || name == "dataValidation") {
      widen_anchored(tag, "sqref");
    } else if (name == "conditionalFormatting") {
      widen_anchored(tag, "sqref");
      // Only the worksheet's own children are its conditional formats; one
      // inside an extension is that extension's content.
      if (hold_formats_ && tag.kind() == xml::EventKind::StartTag && depth_ == 2) {
        format_index_ = formats_opened_++;
        open_format_.emplace(1, xml::OwnedEvent(tag));
      }
    } else if (name == "tablePart") {
      scan_.tables_unresolved = true;
    } else if (name == "sheetFormatPr") {
      scan_.default_col_width = attr(tag, "defaultColWidth");
      scan_.base_col_width = attr(tag, "baseColWidth");
    }
  }

  void handle_end_tag(const xml::Event& tag) {
    const std::string_view name = local_name(tag.name());
    if (name == "c") {
      end_cell();
    } else if (name == "row") {
      row_styled_ = false;
      in_row_ = false;
    }
  }

  void handle_value(const xml::Event& event) {
    if (!cell_) return;
    if (cell_->content.has_content) scan_.content_extent.widen(cell_->row, cell_->column);
    if (event.kind() != xml::EventKind::Text || !cell_->content.in_value || !cell_->shared_string) return;
    if (const auto index = parse_u32_value(text::trim_white_space(event.raw()))) {
      scan_.shared_strings_used.insert(*index);
    }
  }

  void widen_anchored(const xml::Event& tag, std::string_view attribute) {
    if (const auto ranges = attr_view(tag, attribute, scratch_)) widen(scan_.anchored_extent, range_extent(*ranges));
  }

  void start_row(const xml::Event& row) {
    if (const auto style = attr_view(row, "s", scratch_)) {
      if (const auto index = parse_u32_value(*style)) scan_.styles_used.insert(*index);
    }
    const auto style = row_style(row);
    row_styled_ = style.has_value();
    row_style_ = style.value_or(0);
    const auto number = attr_view(row, "r", scratch_);
    const auto parsed = number ? parse_u32_value(*number) : std::nullopt;
    if (!parsed) ++scan_.unreferenced_rows;
    current_row_ = parsed.value_or(0);
    scan_.max_row = std::max(scan_.max_row, current_row_);
    if (row_has_settings(row)) scan_.last_settings_row = std::max(scan_.last_settings_row, current_row_);
    const bool start = row.kind() == xml::EventKind::StartTag;
    if (!start) row_styled_ = false;
    next_column_ = 1;
    in_row_ = start;
  }

  void record_column(const xml::Event& col) {
    if (!col.attribute("style")) return;
    const std::uint32_t style = style_attr(col, "style");
    scan_.styles_used.insert(style);
    const auto span = column_span(col);
    if (!span || span->max < span->min) return;
    // A worksheet has 16,384 columns: what a definition claims past them
    // (and column 0) is recorded nowhere.
    const std::uint32_t first = std::max(span->min, 1u);
    const std::uint32_t last = std::min(span->max, kMaxColumn);
    if (first <= last) scan_.column_styles.assign(first, last, style);
  }

  void start_cell(const xml::Event& tag) {
    const CellTag cell = cell_tags_.read(tag);
    std::optional<CellRef> position = cell.position;
    if (!position) {
      ++scan_.unreferenced_cells;
      if (current_row_ != 0) position = CellRef{next_column_, current_row_};
    }

    const std::uint32_t style = cell.style;
    scan_.styles_used.insert(style);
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
    if (position->col <= kMaxColumn) scan_.column_tallies[position->col].count_cell(position->row, style);
    next_column_ = saturating_add(position->col, 1);

    const auto column_style = style_of_column(scan_, position->col);
    const bool matches = blank_matches_inherited(style, row_styled_, row_style_, column_style.has_value(),
                                                 column_style.value_or(0), invisible_);
    cell_ = ScannedCell{position->col, position->row, style, CellContent{}, shared_string, matches,
                        invisible_.contains(style)};
  }

  void end_cell() {
    if (!cell_) return;
    if (record_blank_cell(scan_, *cell_)) ++blank_style_entries_;
    cell_.reset();
  }

  std::string_view part_;
  const std::set<std::uint32_t>& invisible_;
  ScanBudget& budget_;
  SheetScan scan_;
  std::uint64_t blank_style_entries_ = 0;  // of every column's blank_styles
  std::uint64_t counted_entries_ = 0;      // entries already counted in the budget
  std::uint32_t current_row_ = 0;
  std::uint32_t next_column_ = 1;
  bool row_styled_ = false;
  std::uint32_t row_style_ = 0;
  bool in_row_ = false;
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
};

}  // namespace

Result<SheetScan> scan_worksheet(InputStream& stream, std::string_view part,
                                 const std::set<std::uint32_t>& invisible, const Limits& limits,
                                 ProgressCallback& progress, ConditionalFormatBlocks formats) {
  ScanBudget budget(limits);
  return scan_worksheet(stream, part, invisible, limits, budget, progress, formats);
}

Result<SheetScan> scan_worksheet(InputStream& stream, std::string_view part,
                                 const std::set<std::uint32_t>& invisible, const Limits& limits,
                                 ScanBudget& budget, ProgressCallback& progress, ConditionalFormatBlocks formats) {
  xml::Reader reader(stream, pass_reader_options(limits));
  budget.start_worksheet();
  WorksheetScanner scanner(part, invisible, budget, formats);
  const std::optional<std::uint64_t> event_limit = event_budget(limits);
  std::uint64_t count = 0;
  while (true) {
    auto event = reader.next();
    if (!event) return xml_error(part, event.error());
    ++count;
    if (count % kProgressInterval == 0) {
      if (!progress(Progress{part, 0, 0, Stage::Reading})) return Error::cancelled();
      KORVANE_TRY(scanner.count_entries());
    }
    KORVANE_ASSIGN_OR_RETURN(const bool in_format, scanner.take_conditional_format_event(*event, reader.depth()));
    if (in_format) continue;
    if (event->kind() == xml::EventKind::EndOfInput) return scanner.finish();
    scanner.handle(*event);
    if (event_limit && count > *event_limit) return Error::resource_limit("XML event count in " + std::string(part));
  }
}

}  // namespace korvane::sheet
