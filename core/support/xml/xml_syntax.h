// Byte classes of XML markup shared by the reader's parts and by the code
// that reads values and lists as XML readers do.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvane::xml {

// XML's white space (space, tab, line feed, carriage return): what
// separates names and attributes in markup, the items of a list value, and
// what readers skip around a value. A form feed or a no-break space is none.
constexpr bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first offset at or after `from` that is not XML white space.
inline std::size_t skip_xml_space(std::string_view text, std::size_t from) {
  while (from < text.size() && is_xml_space(text[from])) ++from;
  return from;
}

// The length of the name at the start of a tag's or instruction's raw text.
inline std::size_t leading_name_length(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && !is_xml_space(raw[i])) ++i;
  return i;
}

// The length of an end tag's name: its raw text without the white space
// after the name.
inline std::size_t end_tag_name_length(std::string_view raw) {
  std::size_t length = raw.size();
  while (length > 0 && is_xml_space(raw[length - 1])) --length;
  return length;
}

}  // namespace korvane::xml
