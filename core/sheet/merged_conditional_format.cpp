#include "sheet/merged_conditional_format.h"

#include <algorithm>
#include <limits>

#include "sheet/cell_refs.h"
#include "sheet/tag_edit.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_syntax.h"

namespace korvane::sheet {
namespace {

CellRectangle spanning(CellRef a, CellRef b) {
  return {std::min(a.col, b.col), std::max(a.col, b.col), std::min(a.row, b.row), std::max(a.row, b.row)};
}

std::string corner(std::uint32_t column, std::uint32_t row) { return column_name(column) + std::to_string(row); }

// A cell of the worksheet's grid: readers drop a range that names row 0 or
// a row past the last, and a merge must not fold good ranges into it.
std::optional<CellRef> parse_grid_cell(std::string_view piece) {
  const auto ref = parse_ref_without_dollars(piece);
  if (!ref || !on_grid(*ref)) return std::nullopt;
  return ref;
}

// Whether every white space in the text is one that XML lists split at
// (space, tab, line feed, carriage return). Readers take a sqref so; one
// split elsewhere, at a no-break space say, is read otherwise by them.
bool splits_as_xml_lists_do(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (xml::is_xml_space(c)) continue;
    if (text::white_space_length(text, pos) != 0) return false;
  }
  return true;
}

// The number of cfRule elements that the block's events open. The rules
// are read flat, so a rule nested in another is read as the block's one
// rule, while readers see the outer one.
std::size_t rule_elements(const CfBlock& block) {
  const auto opens_rule = [](const xml::OwnedEvent& event) {
    return event.view().is_start_or_empty_tag() && xml::local_name(event.name()) == "cfRule";
  };
  return static_cast<std::size_t>(std::count_if(block.events.begin(), block.events.end(), opens_rule));
}

// Whether the element holds nothing but cfRule elements and the white
// space between them. Anything else (its own extension list, a comment,
// text) would be lost with a block that the merge leaves out, or stretched
// over the merged ranges with the block whose element is kept.
bool holds_only_rules(const CfBlock& block) {
  std::size_t depth = 0;
  for (const xml::OwnedEvent& event : block.events) {
    const xml::EventKind kind = event.kind();
    if (depth == 1) {
      const bool rule = event.view().is_start_or_empty_tag() && xml::local_name(event.name()) == "cfRule";
      const bool space = kind == xml::EventKind::Text &&
                         std::all_of(event.raw().begin(), event.raw().end(), xml::is_xml_space);
      if (!rule && !space && kind != xml::EventKind::EndTag) return false;
    }
    if (kind == xml::EventKind::StartTag) ++depth;
    if (kind == xml::EventKind::EndTag && depth > 0) --depth;
  }
  return true;
}

}  // namespace

bool sqref_fully_parses(std::string_view sqref) {
  if (!splits_as_xml_lists_do(sqref)) return false;
  bool any = false;
  bool all = true;
  for_each_token(sqref, [&](std::string_view token) {
    any = true;
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) {
      all = all && parse_grid_cell(token).has_value();
      return;
    }
    const std::string_view second = token.substr(colon + 1);
    all = all && second.find(':') == std::string_view::npos && parse_grid_cell(token.substr(0, colon)) &&
          parse_grid_cell(second);
  });
  return any && all;
}

bool block_may_merge(const CfBlock& block) {
  if (block.events.empty() || block.events.front().kind() != xml::EventKind::StartTag) return false;
  // Leaving out a block whose tags do not pair up would unpair the worksheet's.
  std::int64_t open = 0;
  for (const xml::OwnedEvent& event : block.events) {
    if (event.kind() == xml::EventKind::StartTag) ++open;
    if (event.kind() == xml::EventKind::EndTag && --open < 0) return false;
  }
  if (open != 0 || block.events.back().kind() != xml::EventKind::EndTag ||
      block.events.back().name() != block.events.front().name()) {
    return false;
  }
  auto attributes = block.events.front().attributes();
  while (auto item = attributes.next()) {
    if (!item->ok() || item->value().name != "sqref") return false;
  }
  return sqref_fully_parses(block.sqref);
}

bool may_join_merge(const CfBlock& block) {
  return block.rules.size() == 1 && rule_elements(block) == 1 && block.rules.front().mergeable() &&
         holds_only_rules(block) && block_may_merge(block);
}

std::vector<CellRectangle> sqref_rectangles(std::string_view sqref) {
  std::vector<CellRectangle> rectangles;
  for_each_token(sqref, [&](std::string_view token) {
    std::optional<CellRef> first;
    std::optional<CellRef> second;
    std::size_t start = 0;
    while (!second) {
      const std::size_t colon = token.find(':', start);
      const std::string_view piece =
          token.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
      if (const auto ref = parse_ref_without_dollars(piece)) {
        if (first) {
          second = ref;
        } else {
          first = ref;
        }
      }
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
    if (first) rectangles.push_back(spanning(*first, second.value_or(*first)));
  });
  return rectangles;
}

std::string merged_sqref(std::vector<CellRectangle> rectangles) {
  std::sort(rectangles.begin(), rectangles.end());
  std::vector<CellRectangle> merged;
  for (const CellRectangle& next : rectangles) {
    if (!merged.empty()) {
      CellRectangle& last = merged.back();
      const bool same_columns = last.first_col == next.first_col && last.last_col == next.last_col;
      if (same_columns && std::uint64_t{next.first_row} <= std::uint64_t{last.last_row} + 1) {
        last.last_row = std::max(last.last_row, next.last_row);
        continue;
      }
    }
    merged.push_back(next);
  }
  std::string text;
  for (const CellRectangle& r : merged) {
    if (!text.empty()) text += ' ';
    text += corner(r.first_col, r.first_row);
    if (r.first_col != r.last_col || r.first_row != r.last_row) text += ':' + corner(r.last_col, r.last_row);
  }
  return text;
}

namespace {

// `element`'s events with its sqref and every rule's priority set.
std::vector<xml::OwnedEvent> rewritten_element(const CfBlock& element, const std::string& sqref,
                                               std::uint32_t priority) {
  const std::string priority_text = std::to_string(priority);
  std::vector<xml::OwnedEvent> events;
  events.reserve(element.events.size());
  for (const xml::OwnedEvent& event : element.events) {
    const std::string_view name = xml::local_name(event.name());
    // Only the element's own tag: one inside an extension is content.
    if (events.empty() && event.kind() == xml::EventKind::StartTag && name == "conditionalFormatting") {
      events.push_back(set_attribute(event.view(), "sqref", sqref));
    } else if (event.view().is_start_or_empty_tag() && name == "cfRule") {
      events.push_back(set_attribute(event.view(), "priority", priority_text));
    } else {
      events.push_back(event);
    }
  }
  return events;
}

}  // namespace

std::vector<xml::OwnedEvent> merged_conditional_format(const std::vector<const CfBlock*>& blocks) {
  std::optional<std::uint32_t> priority;
  std::vector<CellRectangle> rectangles;
  for (const CfBlock* block : blocks) {
    for (const CfRule& rule : block->rules) priority = std::min(priority.value_or(rule.priority), rule.priority);
    const auto more = sqref_rectangles(block->sqref);
    rectangles.insert(rectangles.end(), more.begin(), more.end());
  }
  return rewritten_element(*blocks.front(), merged_sqref(std::move(rectangles)), priority.value_or(0));
}

std::vector<xml::OwnedEvent> merged_conditional_format(const CfBlock& element,
                                                       const std::vector<const CfCandidate*>& candidates) {
  std::uint32_t priority = std::numeric_limits<std::uint32_t>::max();
  std::vector<CellRectangle> rectangles;
  for (const CfCandidate* candidate : candidates) {
    priority = std::min(priority, candidate->priority);
    const auto more = sqref_rectangles(candidate->sqref);
    rectangles.insert(rectangles.end(), more.begin(), more.end());
  }
  return rewritten_element(element, merged_sqref(std::move(rectangles)), priority);
}

void MergedCoverage::add(std::string_view markup) {
  xml::Reader reader(markup, xml::ReaderOptions::worksheet());
  std::vector<xml::OwnedEvent> events;
  for (;;) {
    auto event = reader.next();
    if (!event) return;
    if (event->kind() == xml::EventKind::EndOfInput) break;
    events.emplace_back(*event);
  }
  if (events.empty() || events.front().kind() != xml::EventKind::StartTag ||
      xml::local_name(events.front().name()) != "conditionalFormatting") {
    return;
  }
  const std::vector<CfRule> rules = cf_rules(events);
  if (rules.size() != 1) return;
  auto& by_columns = spans_[rules.front().body];
  for (const CellRectangle& r : sqref_rectangles(attr(events.front().view(), "sqref").value_or(""))) {
    by_columns[{r.first_col, r.last_col}].emplace_back(r.first_row, r.last_row);
  }
  sorted_ = false;
}

bool MergedCoverage::covers(std::string_view body, std::string_view sqref) {
  if (!sorted_) {
    for (auto& [rule, by_columns] : spans_) {
      for (auto& [columns, spans] : by_columns) {
        std::sort(spans.begin(), spans.end());
        // Each span's end becomes the furthest end of the spans up to it.
        for (std::size_t i = 1; i < spans.size(); ++i) spans[i].second = std::max(spans[i].second, spans[i - 1].second);
      }
    }
    sorted_ = true;
  }
  const auto rule = spans_.find(body);
  if (rule == spans_.end()) return false;
  const std::vector<CellRectangle> rectangles = sqref_rectangles(sqref);
  return !rectangles.empty() && std::all_of(rectangles.begin(), rectangles.end(), [&](const CellRectangle& r) {
    const auto spans = rule->second.find({r.first_col, r.last_col});
    if (spans == rule->second.end()) return false;
    // Some span starting at or above the range must reach its last row.
    const auto after = std::upper_bound(spans->second.begin(), spans->second.end(),
                                        std::pair{r.first_row, std::numeric_limits<std::uint32_t>::max()});
    return after != spans->second.begin() && std::prev(after)->second >= r.last_row;
  });
}

}  // namespace korvane::sheet
