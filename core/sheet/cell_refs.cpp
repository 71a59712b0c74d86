#include "sheet/cell_refs.h"

#include <algorithm>
#include <string>
#include <utility>

#include "support/text.h"
#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {
namespace {

// Calls `on_part` with every part of a token between colons, in order.
template <class OnPart>
void for_each_part(std::string_view token, OnPart on_part) {
  std::size_t start = 0;
  while (true) {
    const auto colon = token.find(':', start);
    on_part(token.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return;
    start = colon + 1;
  }
}

// Calls `on_part` with every part of a token that reads as a reference.
template <class OnPart>
void for_each_parsed_part(std::string_view token, OnPart on_part) {
  for_each_part(token, [&](std::string_view part) {
    if (const auto ref = parse_range_ref(part)) on_part(*ref);
  });
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// What one end of a range names when it is not a cell.
enum class Line { None, Column, Row };

Line line_of(std::string_view part) {
  if (!part.empty() && part.front() == '$') part.remove_prefix(1);
  if (part.empty()) return Line::None;
  if (std::all_of(part.begin(), part.end(), is_ascii_letter)) return Line::Column;
  if (std::all_of(part.begin(), part.end(), is_ascii_digit)) return Line::Row;
  return Line::None;
}

// A token of two whole columns (B:D) or two whole rows (2:5), a dollar sign
// allowed before each, as the cell range it covers; absent for any other
// token. Each end is read as the cell of its column in row 1, or of its row
// in column A, would be.
std::optional<std::pair<CellRef, CellRef>> whole_lines(std::string_view token) {
  const auto colon = token.find(':');
  if (colon == std::string_view::npos || token.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view first = token.substr(0, colon);
  const std::string_view last = token.substr(colon + 1);
  const Line line = line_of(first);
  if (line == Line::None || line_of(last) != line) return std::nullopt;
  const auto end = [line](std::string_view part) {
    const std::string cell = line == Line::Column ? std::string(part) + "1" : "A" + std::string(part);
    return parse_range_ref(cell);
  };
  const auto from = end(first);
  const auto to = end(last);
  if (!from || !to) return std::nullopt;
  if (line == Line::Column) return std::pair(CellRef{from->col, 1}, CellRef{to->col, kMaxRow});
  return std::pair(CellRef{1, from->row}, CellRef{kMaxColumn, to->row});
}

void widen_by_range(CellRef& reach, CellRef first, CellRef last) {
  if (!(first.row <= 1 && last.row >= kMaxRow)) reach.row = std::max({reach.row, first.row, last.row});
  if (!(first.col <= 1 && last.col >= kMaxColumn)) reach.col = std::max({reach.col, first.col, last.col});
}

}  // namespace

std::optional<CellRef> parse_ref(std::string_view text) {
  // One walk: every cell's reference is read by each pass.
  std::size_t i = 0;
  std::uint32_t column = 0;
  for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; ++i) {
    column = column * 26 + static_cast<std::uint32_t>(text[i] - 'A' + 1);
    if (column > kMaxColumn) return std::nullopt;
  }
  // The row starts with a digit: the decimal reader would also take a '+'.
  if (i == 0 || i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  const auto row = text::parse_unsigned_decimal(text.substr(i));
  if (!row) return std::nullopt;
  return CellRef{column, *row};
}

std::optional<CellRef> parse_ref_without_dollars(std::string_view text) {
  if (text.find('$') == std::string_view::npos) return parse_ref(text);
  std::string plain;
  plain.reserve(text.size());
  for (const char c : text) {
    if (c != '$') plain.push_back(c);
  }
  return parse_ref(plain);
}

std::optional<CellRef> parse_range_ref(std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == '$' || (c >= 'a' && c <= 'z'); });
  if (plain) return parse_ref(text);
  std::string upper;
  upper.reserve(text.size());
  for (const char c : text) {
    if (c != '$') upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return parse_ref(upper);
}

std::optional<CellRef> cell_position(const xml::Event& cell) {
  std::string scratch;
  const auto r = attr_view(cell, "r", scratch);
  if (!r) return std::nullopt;
  return parse_ref(*r);
}

std::optional<ColumnSpan> column_span(const xml::Event& col) {
  std::string scratch;
  const auto bound = [&](std::string_view name) -> std::optional<std::uint32_t> {
    const auto value = attr_view(col, name, scratch);
    return value ? typed::read_number(*value) : std::nullopt;
  };
  const auto min = bound("min");
  const auto max = bound("max");
  if (!min || !max) return std::nullopt;
  return ColumnSpan{*min, *max};
}

std::string column_name(std::uint32_t column) {
  std::string name;
  while (column > 0) {
    const std::uint32_t c = column - 1;
    name.insert(name.begin(), static_cast<char>('A' + c % 26));
    column = c / 26;
  }
  return name;
}

RangeReach range_reach(std::string_view text) {
  RangeReach read;
  for_each_token(text, [&](std::string_view token) {
    if (const auto lines = whole_lines(token)) {
      widen_by_range(read.reach, lines->first, lines->second);
      return;
    }
    std::optional<CellRef> first;
    CellRef last;
    for_each_part(token, [&](std::string_view part) {
      const auto ref = parse_range_ref(part);
      if (!ref) {
        read.all_read = false;
        return;
      }
      if (!first) first = *ref;
      last = *ref;
    });
    if (first) widen_by_range(read.reach, *first, last);
  });
  return read;
}

CellRef range_extent(std::string_view text) { return range_reach(text).reach; }

CellRef literal_extent(std::string_view text) {
  CellRef reach;
  for_each_token(text, [&](std::string_view token) {
    for_each_parsed_part(token, [&](CellRef part) {
      reach.col = std::max(reach.col, part.col);
      reach.row = std::max(reach.row, part.row);
    });
  });
  return reach;
}

}  // namespace korvane::sheet
