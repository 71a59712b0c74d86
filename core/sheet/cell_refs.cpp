#include "sheet/cell_refs.h"

#include <algorithm>

#include "sheet/schema_values.h"
#include "support/text.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {
namespace {

// Calls `on_part` with every parsed part of a token, in order.
template <class OnPart>
void for_each_parsed_part(std::string_view token, OnPart on_part) {
  std::size_t start = 0;
  while (true) {
    const auto colon = token.find(':', start);
    const auto part = token.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (const auto ref = parse_ref_without_dollars(part)) on_part(*ref);
    if (colon == std::string_view::npos) return;
    start = colon + 1;
  }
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
    return value ? schema_unsigned(*value) : std::nullopt;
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

CellRef range_extent(std::string_view text) {
  CellRef reach;
  for_each_token(text, [&](std::string_view token) {
    std::optional<CellRef> first;
    CellRef last;
    for_each_parsed_part(token, [&](CellRef part) {
      if (!first) first = part;
      last = part;
    });
    if (!first) return;
    if (!(first->row <= 1 && last.row >= kMaxRow)) reach.row = std::max({reach.row, first->row, last.row});
    if (!(first->col <= 1 && last.col >= kMaxColumn)) reach.col = std::max({reach.col, first->col, last.col});
  });
  return reach;
}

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
