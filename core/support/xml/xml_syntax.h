// Byte classes of XML markup shared by the reader's parts.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvane::xml {

// The white space that separates names and attributes in markup.
constexpr bool is_markup_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first offset at or after `from` that is not markup white space.
inline std::size_t skip_markup_space(std::string_view text, std::size_t from) {
  while (from < text.size() && is_markup_space(text[from])) ++from;
  return from;
}

// The length of the name at the start of a tag's or instruction's raw text.
inline std::size_t leading_name_length(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && !is_markup_space(raw[i])) ++i;
  return i;
}

// The length of an end tag's name: its raw text without the white space
// after the name.
inline std::size_t end_tag_name_length(std::string_view raw) {
  std::size_t length = raw.size();
  while (length > 0 && is_markup_space(raw[length - 1])) --length;
  return length;
}

}  // namespace korvane::xml
