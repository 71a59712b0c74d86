// Column definitions that carry hoisted column styles.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "support/xml/xml_event.h"
#include "vocabulary/error.h"

namespace korvane::sheet {

// The new cols element for the worksheet's existing one and the styles to
// hoist (column to cell format).
//
// `events`: the existing element from its start tag to its end tag, or its
// one self-closing tag, or nothing when the worksheet has none. `prefix`:
// the namespace prefix for a new element (only used without events).
//
// Existing col elements are cut where a hoisted style starts or ends;
// hoisted columns that no col covers get new col elements, one per run of
// neighbours with the same style. Everything between the col elements
// (white space, comments) comes first, adjacent texts joined into one as a
// reader of the written element sees them. A col that covers no column is
// written back unchanged. With no styles to hoist the events come back as
// they were.
//
// A col written for hoisted columns that no col covers has the width
// `width` (see new_col_width); a piece cut from an existing col keeps its
// attributes, its width or the lack of one (readers show a col without a
// width at zero width, so its pieces must stay so).
//
// Col elements that readers take differently (overlapping, from column 0,
// bounds that do not read: SheetScan::doubtful_columns) keep no reading
// here, as the pieces are put in column order: no plan hoists a style onto
// such a worksheet. Overlapping col elements can make the new children far
// larger than the old; absent when they would take more than `max_bytes`
// of markup.
std::optional<std::vector<xml::OwnedEvent>> hoisted_cols(
    std::span<const xml::OwnedEvent> events, const std::map<std::uint32_t, std::uint32_t>& hoisted_styles,
    std::string_view prefix, std::string_view width, std::uint64_t max_bytes);

// Whether the start and end tags of the events pair up, so that the column
// definitions can be rewritten (each col written as one self-closing tag)
// without leaving a tag of the worksheet unpaired.
bool tags_pair_up(std::span<const xml::OwnedEvent> events);

// Error::InvalidPackage "worksheet XML in {part}: the column definitions do
// not pair their tags".
Error unpaired_column_definitions(std::string_view part);

// Error::InvalidPackage "worksheet XML in {part}: column definitions follow
// the ones that carry the hoisted styles". A later cols element would
// override the hoisted styles for readers, while the cells were left out as
// if the hoisted styles showed.
Error later_column_definitions(std::string_view part);

// Whether the attributes of every tag among the events read, so that a col
// can be rebuilt from them without losing or changing any.
bool attributes_all_read(std::span<const xml::OwnedEvent> events);

// Error::InvalidPackage "worksheet XML in {part}: the column definitions
// hold attributes that do not read".
Error unreadable_column_definitions(std::string_view part);

}  // namespace korvane::sheet
