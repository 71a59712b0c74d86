// The streamed rewrite of one worksheet under its sheet operation.
#include <optional>
#include <string>
#include <vector>

#include "sheet/cell_decisions.h"
#include "sheet/cell_refs.h"
#include "sheet/cell_tag.h"
#include "sheet/column_width.h"
#include "sheet/held_bytes.h"
#include "sheet/hoisted_cols.h"
#include "sheet/sheet_errors.h"
#include "sheet/sheet_passes.h"
#include "sheet/worksheet_tags.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_writer.h"

namespace korvane {
namespace {

using xml::local_name;
using xml::EventKind;

// Output goes out in pieces of about this size rather than per event.
constexpr std::size_t kOutputChunk = 64 * 1024;

class BufferedOutput {
 public:
  explicit BufferedOutput(OutputStream& out) : out_(out) { buffer_.reserve(kOutputChunk * 2); }

  Status write(const xml::Event& event) {
    xml::append_event(buffer_, event);
    return buffer_.size() >= kOutputChunk ? flush() : Status();
  }
  Status write(const xml::OwnedEvent& event) { return write(event.view()); }
  Status write_bytes(std::string_view bytes) {
    buffer_ += bytes;
    return buffer_.size() >= kOutputChunk ? flush() : Status();
  }
  Status flush() {
    if (buffer_.empty()) return {};
    auto written = out_.write_all(buffer_);
    buffer_.clear();
    if (!written) return Error::io(written.take_error());
    return {};
  }

 private:
  OutputStream& out_;
  std::string buffer_;
};

// A row held back until its content shows whether it stays. Its start tag
// and the white space after it wait in the rewrite's row markup, written
// when a cell of the row stays and dropped when the row ends without one.
struct PendingRow {
  bool keep = false;  // past the last row but with settings: written in any case
};

// A cell held back until its end tag decides its fate; its events so far
// are kept as the markup to write, its start tag first.
struct PendingCell {
  std::size_t tag_bytes = 0;   // of its start tag, at the front of the held markup
  bool tag_read = false;       // the position and style below are read
  bool positioned = false;     // its start tag gives a position
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  std::uint32_t style = 0;
  CellContent content;
  std::int64_t open_tags = 0;  // start tags inside less end tags
};

class SheetRewriter {
 public:
  SheetRewriter(OutputStream& out, const SheetOp& op, const SheetScan& scan, std::string_view part,
                const Limits& limits)
      : output_(out),
        op_(op),
        scan_(scan),
        part_(part),
        dimension_(sheet::dimension_to_write(op, scan)),
        cell_bytes_(limits.metadata_part_bytes, "held cell bytes", part),
        cols_bytes_(limits.metadata_part_bytes, "column definitions bytes", part),
        white_space_bytes_(limits.metadata_part_bytes, "row white space bytes", part) {}

  // Handles one event; true once the end of input was handled. `bytes`:
  // its input bytes, markup included, which is what goes out for an event
  // that passes unchanged. `depth`: the elements open after it.
  Result<bool> handle(const xml::Event& event, std::string_view bytes, std::size_t depth) {
    source_ = bytes;
    if (skipping_) return skip_format(event, depth);
    if (merged_format_start(event, depth)) return start_merged_format();
    if (cols_) return collect_cols(event);
    if (!op_.hoisted_styles.empty() && !columns_done_ && sheet::is_worksheet_child(event, depth)) {
      KORVANE_ASSIGN_OR_RETURN(const bool taken, replace_cols(event));
      if (taken) return false;
    } else if (columns_done_ && event.is_start_or_empty_tag() && local_name(event.name()) == "cols") {
      return sheet::later_column_definitions(part_);
    }
    if (cell_) return hold_cell_event(event);
    if (cell_passing_) return pass_cell_event(event);
    return handle_other(event, depth);
  }

 private:
  // Up to the end tag that closes the format, whatever it holds.
  Result<bool> skip_format(const xml::Event& event, std::size_t depth) {
    if (event.kind() == EventKind::EndOfInput) return sheet::truncated(part_, "a conditional format");
    if (event.kind() == EventKind::EndTag && depth == 1) skipping_ = false;
    return false;
  }

  // The worksheet element's own conditionalFormatting children are counted,
  // as the scan numbers them; one inside an extension is its content.
  bool merged_format_start(const xml::Event& event, std::size_t depth) {
    if (!op_.merged_formats || event.kind() != EventKind::StartTag || depth != 2 ||
        local_name(event.name()) != "conditionalFormatting") {
      return false;
    }
    current_format_ = format_index_++;
    return op_.merged_formats->dropped.contains(current_format_);
  }

  Result<bool> start_merged_format() {
    KORVANE_TRY(write_held());
    if (const auto replacement = op_.merged_formats->replacements.find(current_format_);
        replacement != op_.merged_formats->replacements.end()) {
      KORVANE_TRY(output_.write_bytes(replacement->second));
    }
    skipping_ = true;
    return false;
  }

  Result<bool> collect_cols(const xml::Event& event) {
    if (event.kind() == EventKind::EndOfInput) return sheet::truncated(part_, "the column definitions");
    KORVANE_TRY(cols_bytes_.add(sheet::held_size(event)));
    cols_->emplace_back(event);
    if (event.kind() == EventKind::EndTag && local_name(event.name()) == "cols") {
      KORVANE_TRY(write_cols(*cols_, ""));
      cols_.reset();
    }
    return false;
  }

  // The worksheet's first cols element, or its sheetData when there is
  // none: true when the event was taken.
  Result<bool> replace_cols(const xml::Event& tag) {
    const std::string_view name = local_name(tag.name());
    if (name == "cols" && tag.kind() == EventKind::StartTag) {
      cols_bytes_.reset();
      KORVANE_TRY(cols_bytes_.add(sheet::held_size(tag)));
      cols_.emplace(1, xml::OwnedEvent(tag));
      return true;
    }
    if (name == "cols") {
      KORVANE_TRY(write_cols({xml::OwnedEvent(tag)}, ""));
      return true;
    }
    if (name == "sheetData") KORVANE_TRY(write_cols({}, xml::name_prefix(tag.name())));
    return false;
  }

  Status write_cols(const std::vector<xml::OwnedEvent>& source, std::string_view prefix) {
    columns_done_ = true;
    if (!sheet::tags_pair_up(source)) return sheet::unpaired_column_definitions(part_);
    if (!sheet::attributes_all_read(source)) return sheet::unreadable_column_definitions(part_);
    KORVANE_TRY(write_held());
    const auto cols =
        sheet::hoisted_cols(source, op_.hoisted_styles, prefix, sheet::new_col_width(scan_), cols_bytes_.bound());
    if (!cols) return cols_bytes_.exceeded();
    for (const xml::OwnedEvent& event : *cols) KORVANE_TRY(output_.write(event));
    return {};
  }

  // A held cell's fate is decided only where it is needed: at its end tag,
  // and where holding one more event would pass the bound on held bytes.
  // Most cells show a value soon after their start tag, which keeps them
  // whatever they are, and so are written without their tag being read.
  Result<bool> hold_cell_event(const xml::Event& event) {
    if (event.kind() == EventKind::EndOfInput) return sheet::truncated(part_, "a cell");
    PendingCell& cell = *cell_;
    const CellContent before = cell.content;
    cell.content.note(event);
    if (event.kind() == EventKind::EndTag && local_name(event.name()) == "c") {
      // A cell whose tags do not pair up stays: leaving it out would leave
      // the worksheet's other tags unpaired.
      if (cell.open_tags != 0 || !cell_may_go(cell, cell.content)) {
        KORVANE_TRY(write_held_cell());
        KORVANE_TRY(write_source());
      }
      drop_held_cell();
      return false;
    }
    if (event.kind() == EventKind::StartTag) ++cell.open_tags;
    if (event.kind() == EventKind::EndTag) --cell.open_tags;
    if (!cell_bytes_.fits(source_.size()) && gone_out_before(cell, before)) {
      KORVANE_TRY(write_held_cell());
      drop_held_cell();
      cell_passing_ = true;
      return pass_cell_event(event);
    }
    KORVANE_TRY(hold());
    // Once the cell must stay, whatever follows, it goes out at once.
    if (cell.content.has_content) {
      KORVANE_TRY(write_held_cell());
      drop_held_cell();
      cell_passing_ = true;
    }
    return false;
  }

  // Whether the held cell, seen up to `before`, must stay whatever follows
  // it: a cell without a position stays, and so does one whose children
  // showed without content where its format says so. Such a cell needs no
  // holding; this tells it from one that is held because it may yet go.
  bool gone_out_before(PendingCell& cell, const CellContent& before) {
    read_held_tag(cell);
    if (!cell.positioned) return true;
    return before.has_children && !before.has_content && !cell_may_go(cell, before);
  }

  // Reads the position and style of the held cell from its start tag.
  void read_held_tag(PendingCell& cell) {
    if (cell.tag_read) return;
    cell.tag_read = true;
    const std::string_view raw = std::string_view(cell_markup_).substr(1, cell.tag_bytes - 2);
    const sheet::CellTag tag = cell_tags_.read(xml::Event(EventKind::StartTag, raw));
    cell.positioned = tag.position.has_value();
    if (tag.position) {
      cell.column = tag.position->col;
      cell.row = tag.position->row;
    }
    cell.style = tag.style;
  }

  // Holds the current event, which is part of the held cell.
  Status hold() {
    cell_markup_ += source_;
    return cell_bytes_.add(source_.size());
  }

  // The current event goes out as it stands in the input.
  Status write_source() { return output_.write_bytes(source_); }

  // What is held goes out, and stays, before anything is written in place
  // of a source element (a merged format, new column definitions): written
  // after it, the held row or cell would change places with it.
  Status write_held() {
    if (cell_) {
      KORVANE_TRY(write_held_cell());
      drop_held_cell();
      cell_passing_ = true;
    }
    return flush_row();
  }

  Status write_held_cell() {
    KORVANE_TRY(flush_row());
    return output_.write_bytes(cell_markup_);
  }

  void drop_held_cell() {
    cell_.reset();
    cell_markup_.clear();
    cell_bytes_.reset();
  }

  // A held cell with the given content: a cell without a position stays.
  bool cell_may_go(PendingCell& cell, const CellContent& content) {
    read_held_tag(cell);
    return cell.positioned && sheet::cell_may_go(op_, scan_, {cell.column, cell.row, row_styled_, row_style_},
                                                 {cell.style, true, content});
  }

  Result<bool> pass_cell_event(const xml::Event& event) {
    if (event.kind() == EventKind::EndOfInput) return sheet::truncated(part_, "a cell");
    if (event.kind() == EventKind::EndTag && local_name(event.name()) == "c") cell_passing_ = false;
    KORVANE_TRY(write_source());
    return false;
  }

  Result<bool> handle_other(const xml::Event& event, std::size_t depth) {
    const std::string_view name = local_name(event.name());
    switch (event.kind()) {
      case EventKind::EndOfInput:
        if (row_ || row_open_) return sheet::truncated(part_, "a row");
        KORVANE_TRY(output_.flush());
        return true;
      case EventKind::EndTag:
        if (name == "row") return end_row();
        break;
      case EventKind::Text:
        if (row_ && xml::is_blank_text(event)) {
          KORVANE_TRY(white_space_bytes_.add(event.raw().size()));
          row_markup_ += event.raw();
          return false;
        }
        break;
      case EventKind::StartTag:
      case EventKind::EmptyTag:
        if (name == "c") return start_cell(event);
        if (name == "row") return start_row(event);
        if (dimension_ && sheet::is_worksheet_dimension(event, depth)) {
          KORVANE_TRY(flush_row());
          KORVANE_TRY(output_.write(sheet::planned_dimension(event, dimension_->last_col, dimension_->last_row)));
          return false;
        }
        break;
      default:
        break;
    }
    KORVANE_TRY(flush_row());
    KORVANE_TRY(write_source());
    return false;
  }

  Result<bool> end_row() {
    if (row_) {
      if (row_->keep) {
        KORVANE_TRY(flush_row());
        KORVANE_TRY(write_source());
      }
      drop_row();
    } else {
      KORVANE_TRY(write_source());
    }
    row_open_ = false;
    row_styled_ = false;
    row_style_ = 0;
    return false;
  }

  Result<bool> start_row(const xml::Event& tag) {
    const bool start = tag.kind() == EventKind::StartTag;
    const sheet::RowTag read = sheet::read_row_tag(tag);
    const auto style = start ? read.style : std::nullopt;
    row_styled_ = style.has_value();
    row_style_ = style.value_or(0);
    if (sheet::row_may_go(op_, scan_, read)) {
      if (start) {
        KORVANE_TRY(flush_row());  // a row left open before this one
        hold_row(false);
      }
      row_open_ = start;
      return false;
    }
    KORVANE_TRY(flush_row());
    row_open_ = start;
    if (start && op_.last_row) {
      if (read.number && *read.number > *op_.last_row) {
        hold_row(true);
        return false;
      }
    }
    KORVANE_TRY(write_source());
    return false;
  }

  Result<bool> start_cell(const xml::Event& tag) {
    const bool start = tag.kind() == EventKind::StartTag;
    // With empty strings to drop, a cell with an end tag waits for its
    // content whatever its tag says, and its tag is read when its fate is.
    if (start && op_.drop_empty_strings) return hold_cell_start(PendingCell{});
    const sheet::CellTag cell = cell_tags_.read(tag);
    if (!cell.position) return write_kept_cell(start);
    const bool may_go = sheet::cell_may_go(op_, scan_,
                                           {cell.position->col, cell.position->row, row_styled_, row_style_},
                                           {cell.style, start, CellContent{}});
    if (!may_go) return write_kept_cell(start);
    if (!start) return false;
    return hold_cell_start(
        PendingCell{0, true, true, cell.position->col, cell.position->row, cell.style, CellContent{}, 0});
  }

  Result<bool> hold_cell_start(PendingCell cell) {
    drop_held_cell();
    cell.tag_bytes = source_.size();
    cell_.emplace(cell);
    KORVANE_TRY(hold());
    return false;
  }

  // `start`: the cell has an end tag, up to which it passes.
  Result<bool> write_kept_cell(bool start) {
    KORVANE_TRY(flush_row());
    KORVANE_TRY(write_source());
    cell_passing_ = start;
    return false;
  }

  void hold_row(bool keep) {
    row_.emplace(PendingRow{keep});
    row_markup_ = source_;
    white_space_bytes_.reset();
  }

  void drop_row() {
    row_.reset();
    row_markup_.clear();
    white_space_bytes_.reset();
  }

  Status flush_row() {
    if (!row_) return {};
    KORVANE_TRY(output_.write_bytes(row_markup_));
    drop_row();
    return {};
  }

  BufferedOutput output_;
  std::string_view source_;  // the input bytes of the event being handled
  const SheetOp& op_;
  const SheetScan& scan_;
  std::string_view part_;
  const std::optional<Dimension> dimension_;
  sheet::HeldBytes cell_bytes_;
  sheet::HeldBytes cols_bytes_;
  sheet::HeldBytes white_space_bytes_;

  std::uint32_t format_index_ = 0;
  std::uint32_t current_format_ = 0;
  bool skipping_ = false;
  std::optional<std::vector<xml::OwnedEvent>> cols_;
  bool columns_done_ = false;
  std::optional<PendingRow> row_;
  std::string row_markup_;  // the held row's start tag and the white space after it
  bool row_open_ = false;
  bool row_styled_ = false;
  std::uint32_t row_style_ = 0;
  std::optional<PendingCell> cell_;
  std::string cell_markup_;  // the held cell's events so far
  sheet::CellTagReader cell_tags_;
  bool cell_passing_ = false;  // a kept cell, written straight through to its end tag
};

}  // namespace

Status sheet::rewrite_sheet(InputStream& source, OutputStream& out, const SheetOp& op, const SheetScan& scan,
                            std::string_view part, const Limits& limits, ProgressCallback& progress) {
  xml::Reader reader(source, xml::paired_pass_options(limits));
  SheetRewriter rewriter(out, op, scan, part, limits);
  xml::StopCheck stop_check(part, Stage::Writing, progress);
  for (;;) {
    auto event = reader.next();
    if (!event) return sheet::xml_error(part, event.error());
    if (stop_check.stops()) return Error::cancelled();
    KORVANE_ASSIGN_OR_RETURN(const bool finished, rewriter.handle(*event, reader.event_bytes(), reader.depth()));
    if (finished) return {};
  }
}

}  // namespace korvane
