// The verification of a rewritten worksheet against its source.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sheet/cell_decisions.h"
#include "sheet/cell_refs.h"
#include "sheet/cell_tag.h"
#include "sheet/cf_rules.h"
#include "sheet/column_width.h"
#include "sheet/held_bytes.h"
#include "sheet/hoisted_cols.h"
#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_errors.h"
#include "sheet/sheet_passes.h"
#include "sheet/worksheet_tags.h"
#include "support/short_bytes.h"
#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"

namespace korvane {
namespace sheet {

Result<CellContent> read_cell(xml::Reader& reader, std::string_view part, xml::StopCheck& stop_check) {
  CellContent content;
  for (;;) {
    auto event = reader.next();
    if (!event) return xml_error(part, event.error());
    if (stop_check.stops()) return Error::cancelled();
    if (event->kind() == xml::EventKind::EndOfInput) return truncated(part, "a cell");
    content.note(*event);
    if (event->kind() == xml::EventKind::EndTag && xml::local_name(event->name()) == "c") return content;
  }
}

}  // namespace sheet

namespace {

using xml::is_blank_text;
using xml::local_name;
using xml::name_prefix;
using xml::EventKind;

constexpr std::string_view kBeyondPlan = "the candidate differs from the original beyond the planned edits";

// Event equality (same kind, name length and bytes) for the proof's hot loop.
bool same_event(const xml::Event& a, const xml::Event& b) {
  return a.kind() == b.kind() && a.name_length() == b.name_length() && a.raw().size() == b.raw().size() &&
         same_short_bytes(a.raw().data(), b.raw().data(), a.raw().size());
}

std::uint32_t row_number(const xml::Event& row) {
  const auto number = xml::attr(row, "r");
  return number ? typed::read_number(*number).value_or(0) : 0;
}

sheet::MergedCoverage coverage_of(const SheetOp& op) {
  sheet::MergedCoverage coverage;
  if (op.merged_formats) {
    for (const auto& [index, markup] : op.merged_formats->replacements) coverage.add(markup);
  }
  return coverage;
}

class SheetVerifier {
 public:
  SheetVerifier(InputStream& source, InputStream& candidate, const SheetOp& op, const SheetScan& scan,
                std::string_view part, const Limits& limits, ProgressCallback& progress)
      : source_(source, xml::paired_pass_options(limits)),
        candidate_(candidate, xml::paired_pass_options(limits)),
        op_(op),
        scan_(scan),
        part_(part),
        dimension_(sheet::dimension_to_write(op, scan)),
        coverage_(coverage_of(op)),
        collected_bytes_(limits.metadata_part_bytes, "held element bytes", part),
        text_bytes_(limits.metadata_part_bytes, "text bytes", part),
        stop_check_(part, Stage::Verifying, progress) {}

  Status run() {
    for (;;) {
      // Both sides' events are used in place, not copied out of their
      // results (fill_ahead, next_source): this loop runs for every event
      // of the worksheet.
      const auto read = source_.next();
      if (!read) return sheet::xml_error(part_, read.error());
      if (stop_check_.stops()) return Error::cancelled();
      const xml::Event& event = *read;
      if (text_.empty() && !needs_care(event)) {
        // Most candidate events are the source's bytes again: matched as
        // bytes, they are not walked a second time.
        if (!ahead_ && candidate_.next_if_same(event, source_.event_bytes())) {
          track(event);
          continue;
        }
        if (!ahead_) {
          const auto next = candidate_.next();
          if (!next) return sheet::xml_error(part_, next.error());
          ahead_ = *next;
        }
        if (same_event(*ahead_, event)) {
          ahead_.reset();
          track(event);
          if (event.kind() == EventKind::EndOfInput) return check_merged_priorities();
          continue;
        }
      }
      KORVANE_ASSIGN_OR_RETURN(const bool finished, handle(event));
      if (finished) return {};
    }
  }

 private:
  Result<xml::Event> next_source() {
    auto event = source_.next();
    if (!event) return sheet::xml_error(part_, event.error());
    if (stop_check_.stops()) return Error::cancelled();
    return *event;
  }

  // The next source event without counting it (collected elements).
  Result<xml::Event> next_collected() {
    auto event = source_.next();
    if (!event) return sheet::xml_error(part_, event.error());
    return *event;
  }

  // Reads the candidate's next event into the look-ahead. It borrows the candidate reader's buffer,
  // which stays as it is until the look-ahead is consumed: the candidate is
  // only read on when the look-ahead is empty.
  Status fill_ahead() {
    if (ahead_) return {};
    auto event = candidate_.next();
    if (!event) return sheet::xml_error(part_, event.error());
    ahead_ = *event;
    return {};
  }

  // Compares the expected event with the candidate's next one.
  Status match(const xml::Event& expected, std::string_view message) {
    KORVANE_TRY(fill_ahead());
    if (!(*ahead_ == expected)) return fail(message);
    ahead_.reset();
    return {};
  }

  Error fail(std::string_view message) const { return sheet::verification_failed(part_, message); }

  // Whether `event` needs handle() even when the candidate's next event is
  // the same: what handle() does before it compares must not be passed over.
  // Most events (cells, their values, rows) need only track().
  bool needs_care(const xml::Event& event) const {
    switch (event.kind()) {
      case EventKind::Text:
        return !in_cell_;  // gathered until the candidate's text is all of it
      case EventKind::StartTag:
        // The worksheet's prefix and the numbered conditional formats.
        if (source_.depth() <= 2) return true;
        [[fallthrough]];
      case EventKind::EmptyTag:
        if (op_.hoisted_styles.empty()) return false;
        {
          const std::string_view name = local_name(event.name());
          return name == "cols" || name == "sheetData";
        }
      default:
        return false;
    }
  }

  Result<bool> handle(const xml::Event& event) {
    if (event.kind() == EventKind::StartTag && source_.depth() == 1) root_prefix_ = name_prefix(event.name());
    // Only the worksheet element's own children are numbered, as the scan
    // and the rewrite number them.
    if (op_.merged_formats && event.kind() == EventKind::StartTag && source_.depth() == 2 &&
        local_name(event.name()) == "conditionalFormatting") {
      const std::uint32_t index = format_index_++;
      if (op_.merged_formats->dropped.contains(index)) {
        KORVANE_TRY(check_dropped_format(event, index));
        return false;
      }
    }
    if (!op_.hoisted_styles.empty() && !columns_done_ && sheet::is_worksheet_child(event, source_.depth())) {
      const std::string_view name = local_name(event.name());
      if (name == "cols") {
        KORVANE_TRY(check_cols(event));
        return false;
      }
      if (name == "sheetData") KORVANE_TRY(check_cols_before(event, {}));
    } else if (columns_done_ && event.is_start_or_empty_tag() && local_name(event.name()) == "cols") {
      return sheet::later_column_definitions(part_);
    }
    track(event);
    if (!in_cell_ && event.kind() == EventKind::Text) {
      KORVANE_TRY(text_bytes_.add(event.raw().size()));
      text_ += event.raw();
      return false;
    }
    KORVANE_TRY(settle_text());
    KORVANE_TRY(fill_ahead());
    if (*ahead_ == event && text_.empty()) {
      ahead_.reset();
      if (event.kind() != EventKind::EndOfInput) return false;
      KORVANE_TRY(check_merged_priorities());
      return true;
    }
    KORVANE_TRY(check_difference(event));
    return false;
  }

  // Cells first: they outnumber rows.
  void track(const xml::Event& event) {
    switch (event.kind()) {
      case EventKind::StartTag: {
        const std::string_view name = local_name(event.name());
        if (name == "c") {
          in_cell_ = true;
        } else if (name == "row") {
          open_row(event);
        }
        return;
      }
      case EventKind::EndTag: {
        const std::string_view name = local_name(event.name());
        if (name == "c") {
          in_cell_ = false;
        } else if (name == "row") {
          close_row();
        }
        return;
      }
      case EventKind::EmptyTag:
        if (local_name(event.name()) == "row") close_row();
        return;
      default:
        return;
    }
  }

  // The row's style is read once one of its cells is missing: most rows
  // are matched whole, and a copy of the tag costs less than reading its
  // attributes.
  void open_row(const xml::Event& row) {
    row_tag_.assign(row.raw());
    in_row_ = true;
    row_style_read_ = false;
  }
  void close_row() { in_row_ = false; }
  std::optional<std::uint32_t> row_style() {
    if (!in_row_) return std::nullopt;
    if (!row_style_read_) {
      row_style_ = sheet::row_style(xml::Event(EventKind::StartTag, row_tag_));
      row_style_read_ = true;
    }
    return row_style_;
  }

  // Source text (outside cells) read since the last matched event stands
  // in the candidate as one text: texts on both sides of what was left out
  // run together, as a reader of the copy sees them. Until the candidate's
  // next text is exactly all of it, something left out may still follow.
  Status settle_text() {
    if (text_.empty()) return {};
    KORVANE_TRY(fill_ahead());
    if (ahead_->kind() == EventKind::Text && ahead_->raw() == text_) {
      ahead_.reset();
      text_.clear();
      text_bytes_.reset();
    }
    return {};
  }

  Status check_difference(const xml::Event& event) {
    const std::string_view name = local_name(event.name());
    if (event.is_start_or_empty_tag()) {
      if (dimension_ && sheet::is_worksheet_dimension(event, source_.depth())) {
        if (!text_.empty()) return fail(kBeyondPlan);
        return match(sheet::planned_dimension(event, dimension_->last_col, dimension_->last_row).view(),
                     "the dimension differs from the plan");
      }
      if (name == "c") return check_missing_cell(event, std::nullopt);
      if (name == "row") return check_missing_row(event);
    }
    return fail(kBeyondPlan);
  }

  // A source cell that the candidate lacks; `row` names the missing row it
  // stood in, if any. `tag` is read before read_cell reads on, which ends
  // its bytes.
  Status check_missing_cell(const xml::Event& tag, std::optional<std::uint32_t> row) {
    const sheet::CellTag cell = cell_tags_.read(tag);
    const auto& position = cell.position;
    if (!position) {
      return fail(row ? "row " + std::to_string(*row) + " is missing from the candidate"
                      : std::string("a cell without a reference is missing"));
    }
    const std::uint32_t style = cell.style;
    const bool start = tag.kind() == EventKind::StartTag;
    CellContent content;
    if (start) {
      KORVANE_ASSIGN_OR_RETURN(content, sheet::read_cell(source_, part_, stop_check_));
      in_cell_ = false;
    }
    const std::optional<std::uint32_t> row_style = this->row_style();
    if (sheet::cell_may_go(op_, scan_, {position->col, position->row, row_style.has_value(), row_style.value_or(0)},
                           {style, start, content})) {
      return {};
    }
    if (row) return fail("row " + std::to_string(*row) + " is missing from the candidate and held a cell that had to stay");
    return fail("cell at row " + std::to_string(position->row) + " column " + std::to_string(position->col) +
                " is missing from the candidate");
  }

  Status check_missing_row(const xml::Event& tag) {
    const std::uint32_t number = row_number(tag);
    if (!sheet::row_may_go(op_, scan_, tag)) {
      return fail("row " + std::to_string(number) + " is missing from the candidate");
    }
    if (tag.kind() == EventKind::EmptyTag) return {};
    for (;;) {
      KORVANE_ASSIGN_OR_RETURN(const xml::Event event, next_source());
      if (is_blank_text(event)) continue;
      const std::string_view name = local_name(event.name());
      if (event.is_start_or_empty_tag() && name == "c") {
        KORVANE_TRY(check_missing_cell(event, number));
        continue;
      }
      if (event.kind() == EventKind::EndTag && name == "row") {
        close_row();
        return {};
      }
      if (event.kind() == EventKind::EndOfInput) return sheet::truncated(part_, "a row");
      return fail("row " + std::to_string(number) + " is missing from the candidate and held something other than cells");
    }
  }

  // Reads the source on to the end tag that closes the element `start`
  // opened, whatever it names, as the rewrite skips it. With `end_name`, to
  // the first end tag of that local name instead, as the rewrite collects
  // column definitions: one of that name inside them ends them early, and
  // their tags do not pair up.
  Result<std::vector<xml::OwnedEvent>> collect(const xml::Event& start, std::string_view inside,
                                               std::optional<std::string_view> end_name = std::nullopt) {
    const std::size_t outer = source_.depth() - 1;
    std::vector<xml::OwnedEvent> events{xml::OwnedEvent(start)};
    collected_bytes_.reset();
    KORVANE_TRY(collected_bytes_.add(sheet::held_size(start)));
    for (;;) {
      KORVANE_ASSIGN_OR_RETURN(const xml::Event event, next_collected());
      if (event.kind() == EventKind::EndOfInput) return sheet::truncated(part_, inside);
      KORVANE_TRY(collected_bytes_.add(sheet::held_size(event)));
      events.emplace_back(event);
      if (event.kind() != EventKind::EndTag) continue;
      if (end_name ? local_name(event.name()) == *end_name : source_.depth() == outer) return events;
    }
  }

  Status check_dropped_format(const xml::Event& start, std::uint32_t index) {
    KORVANE_ASSIGN_OR_RETURN(std::vector<xml::OwnedEvent> events, collect(start, "a conditional format"));
    CfBlock block;
    block.sqref = xml::attr(events.front().view(), "sqref").value_or("");
    block.rules = sheet::cf_rules(events);
    block.events = std::move(events);
    const CfMergePlan& plan = *op_.merged_formats;
    const bool planned = block.rules.size() == 1 && plan.pairs.contains({block.rules.front().body, block.sqref});
    // One in another namespace than the worksheet's is one readers skip.
    const bool read = name_prefix(block.events.front().name()) == root_prefix_;
    if (!planned || !read || !sheet::may_join_merge(block) || !coverage_.covers(block.rules.front().body, block.sqref)) {
      return fail("conditional format on " + text::excerpt(block.sqref) + " is missing from the candidate");
    }
    PrioritySpan& span = dropped_spans_[block.rules.front().body];
    span.lowest = std::min(span.lowest, block.rules.front().priority);
    span.highest = std::max(span.highest, block.rules.front().priority);
    ++span.count;
    const auto replacement = plan.replacements.find(index);
    if (replacement == plan.replacements.end()) return {};
    constexpr std::string_view kDiffers = "the merged conditional format differs from the plan";
    KORVANE_TRY(settle_text());
    if (!text_.empty()) return fail(kDiffers);
    xml::Reader expected(std::string_view(replacement->second), xml::ReaderOptions::worksheet());
    for (;;) {
      auto event = expected.next();
      if (!event) return fail(kDiffers);
      if (event->kind() == EventKind::EndOfInput) return {};
      KORVANE_TRY(match(*event, kDiffers));
    }
  }

  // The rules that merged by rule body must be all the worksheet's rules
  // within their priorities, ties included: one outside with a priority
  // among theirs would change places with them.
  Status check_merged_priorities() const {
    if (dropped_spans_.empty()) return {};
    std::vector<std::uint32_t> priorities = scan_.cf_priorities;
    std::sort(priorities.begin(), priorities.end());
    for (const auto& [body, span] : dropped_spans_) {
      const auto first = std::lower_bound(priorities.begin(), priorities.end(), span.lowest);
      const auto last = std::upper_bound(priorities.begin(), priorities.end(), span.highest);
      if (span.lowest == 0 || static_cast<std::uint64_t>(last - first) != span.count) {
        return fail("the merged conditional format differs from the plan");
      }
    }
    return {};
  }

  Status check_cols(const xml::Event& tag) {
    if (tag.kind() == EventKind::EmptyTag) return check_cols_before(tag, {xml::OwnedEvent(tag)});
    KORVANE_ASSIGN_OR_RETURN(std::vector<xml::OwnedEvent> events, collect(tag, "the column definitions", "cols"));
    return check_cols_before(tag, events);
  }

  // The planned column definitions, made from the source's (or from none,
  // before sheetData), must come next in the candidate.
  Status check_cols_before(const xml::Event& tag, const std::vector<xml::OwnedEvent>& source_cols) {
    columns_done_ = true;
    if (!sheet::tags_pair_up(source_cols)) return sheet::unpaired_column_definitions(part_);
    if (!sheet::attributes_all_read(source_cols)) return sheet::unreadable_column_definitions(part_);
    const auto expected = sheet::hoisted_cols(source_cols, op_.hoisted_styles, name_prefix(tag.name()),
                                              sheet::new_col_width(scan_), collected_bytes_.bound());
    if (!expected) return collected_bytes_.exceeded();
    constexpr std::string_view kDiffers = "the column definitions differ from the planned hoist";
    KORVANE_TRY(settle_text());
    if (!text_.empty()) return fail(kDiffers);
    for (const xml::OwnedEvent& event : *expected) KORVANE_TRY(match(event.view(), kDiffers));
    return {};
  }

  xml::Reader source_;
  xml::Reader candidate_;
  const SheetOp& op_;
  const SheetScan& scan_;
  std::string_view part_;
  const std::optional<Dimension> dimension_;
  sheet::MergedCoverage coverage_;  // what the planned merged elements cover
  sheet::HeldBytes collected_bytes_;
  sheet::HeldBytes text_bytes_;

  xml::StopCheck stop_check_;  // counts the source events, those of collected elements aside
  std::optional<xml::Event> ahead_;
  std::string text_;  // source text not yet matched
  std::uint32_t format_index_ = 0;
  std::string root_prefix_;  // of the worksheet element's name
  // The priorities of the dropped conditional formats' rules, by rule body.
  struct PrioritySpan {
    std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t highest = 0;
    std::uint64_t count = 0;
  };
  std::map<std::string, PrioritySpan, std::less<>> dropped_spans_;
  bool columns_done_ = false;
  bool in_cell_ = false;
  std::string row_tag_;  // of the source row open now, if in_row_
  bool in_row_ = false;
  bool row_style_read_ = false;
  std::optional<std::uint32_t> row_style_;  // of row_tag_, once read
  sheet::CellTagReader cell_tags_;
};

}  // namespace

Status sheet::verify_sheet(InputStream& source, InputStream& candidate, const SheetOp& op, const SheetScan& scan,
                           std::string_view part, const Limits& limits, ProgressCallback& progress) {
  return SheetVerifier(source, candidate, op, scan, part, limits, progress).run();
}

}  // namespace korvane
