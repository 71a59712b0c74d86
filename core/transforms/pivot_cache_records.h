// The pivot-cache-records reduction: drops the saved source rows of every
// pivot cache whose source lies in this workbook, and marks the cache to be
// rebuilt when the workbook opens. Parts are read by plain text search.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"

namespace korvane::transforms::pivot_cache_records {

// The text from '<' through '>' of the first start or empty-element tag
// whose local name is `name`, or nothing (also when the text does not
// tokenize).
std::optional<std::string_view> find_element(std::string_view text, std::string_view name);

// The raw (undecoded) value of an attribute in a tag's text, or nothing.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name);

// The raw values of `attribute` over every `element` of the text, only
// those that `wanted` accepts when it is given; none when the text does
// not tokenize or holds more than the tokenizer's cap of such elements.
std::set<std::string> attribute_values(std::string_view text, std::string_view element, std::string_view attribute,
                                       const std::function<bool(std::string_view)>& wanted = {});

// Whether a defined name's formula (entities resolved) is one plain range
// of a sheet of this workbook: a sheet name from `sheets`, quoted or not,
// '!', and a cell, an area, whole columns or whole rows in A1 style.
bool is_range_in(std::string_view formula, const std::set<std::string>& sheets);

// The sheet name (entities resolved, quotes undone) before the last '!' of
// a defined name's formula, as is_range_in reads it; nothing when there is
// no such plain sheet name.
std::optional<std::string> sheet_named_in(std::string_view formula);

// The first member named `name` (ASCII case ignored) that holds pivot cache records.
const Member* records_member(const std::vector<Member>& members, std::string_view name);

}  // namespace korvane::transforms::pivot_cache_records
