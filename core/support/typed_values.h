// The flags and numbers that worksheets and the styles part write in their
// attributes (a row's customFormat and s, a column's bounds, a format's
// fillId or locked), read as every widely used reader reads them, or not at
// all.
//
// The schema types these values (xsd:boolean, xsd:unsignedInt), but readers
// do not all follow it: one takes a flag only as exactly "1" or "true" and
// a number only with nothing after its digits, another takes any number
// that starts the value, whatever follows. A pass that decided on one of
// these readings would drop what another reader shows. So a value is sure
// only where every reader and the schema read the spelling alike, and
// unsure otherwise; the caller then decides as keeping would. What each
// reader was seen to do with each spelling is in typed_value_readings.h,
// which the tests hold these rules to.
//
// Values are taken as attribute normalization leaves them: a tab, line
// feed or carriage return written as such is already a space, one written
// as a character reference (&#9;) is still that character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/text.h"
#include "support/xml/xml_syntax.h"

namespace korvane::typed {

// How a flag reads.
enum class Flag : std::uint8_t { False, True, Unsure };

// True only as exactly "1" or "true" (one reader takes nothing else for
// true); false as "0" or "false" with or without XML white space (space,
// tab, line feed, carriage return) at either end, which every reader takes
// for false. Anything else is Unsure: " 1", "01" and "2" are true for one
// reader and false for another, "TRUE" is no flag to the schema.
Flag read_flag(std::string_view value);

// The value without the XML white space before it, which every reader
// skips. White space after a value is part of it for some reader.
constexpr std::string_view after_leading_space(std::string_view value) {
  while (!value.empty() && xml::is_xml_space(value.front())) value.remove_prefix(1);
  return value;
}

// The largest number that is sure: readers hold these numbers in signed
// 32-bit integers and read no larger one as itself.
inline constexpr std::uint32_t kLargestSureNumber = 2'147'483'647;

// The value of an unsigned number when every reader reads it so: XML white
// space before it, one optional "+", then ASCII digits to the end, at most
// kLargestSureNumber ("1", " 1", "+1", "001"). Nothing for any other
// spelling, which some reader takes otherwise: white space after the digits
// ("1 "), a point or exponent ("1.0", "1e0"), other text after them ("1x"),
// a sign or text before them, the empty value.
// Inline: the worksheet passes read every cell's style through it.
inline std::optional<std::uint32_t> read_number(std::string_view value) {
  return text::parse_unsigned_decimal(after_leading_space(value), kLargestSureNumber);
}

}  // namespace korvane::typed
