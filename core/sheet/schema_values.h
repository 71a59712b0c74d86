// A worksheet's numbers and flags read as XML Schema reads them. The
// numbers (row numbers, style indexes, column bounds) and flags (a row's
// customFormat) that the passes decide on are typed values: white space at
// either end of one is no part of it, so " 1" and "1\t" are 1. Readers take
// them so, and a pass that read them otherwise would take a styled row for
// a plain one and drop the cells that keep it from showing its style.
// Pure functions that never fail: a value that does not read says so, and
// the caller decides as the reading that keeps cells would.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/text.h"

namespace korvane::sheet {

// The value without schema white space (space, tab, line feed, carriage
// return) at either end. An attribute value holds the last three only when
// written as references (&#9;, &#10;, &#13;): normalizing turns the bytes
// themselves into spaces.
inline std::string_view collapsed(std::string_view value) { return text::trim_xml_space(value); }

// An unsigned int as a typed attribute holds it: text::parse_unsigned_decimal
// of the collapsed value.
inline std::optional<std::uint32_t> schema_unsigned(std::string_view value) {
  return text::parse_unsigned_decimal(collapsed(value));
}

// How a flag reads: true, false, or not for certain either.
enum class Flag { False, True, Unsure };

// "1" and "true" are true, "0" and "false" false, with white space at
// either end for all but "true"; anything else (an empty value, "yes", "2",
// "TRUE") is Unsure. A "true" with white space around it is Unsure too:
// XML Schema takes it as true, while a widely used reader matches the
// words exactly and reads any other value as a number, and so as false.
Flag schema_flag(std::string_view value);

}  // namespace korvane::sheet
