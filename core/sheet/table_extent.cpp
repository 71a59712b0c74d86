/*
 * Reads a table part event by event and widens one reach by the ref of each table and autoFilter
 * element, whatever its prefix, skipping all other elements. The column and row maxima are kept
 * apart, so the result may be a corner that no single ref reaches.
 */
#include "sheet/table_extent.h"

#include <algorithm>
#include <string>

#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {

Result<RangeReach> table_extent(std::string_view bytes, std::string_view part) {
  xml::Reader reader(bytes, xml::ReaderOptions::worksheet());
  RangeReach reach;
  std::string scratch;
  while (true) {
    auto event = reader.next();
    // Broken XML ends the scan with an error that names the part.
    if (!event) return xml::part_error("table XML", part, event.error());
    if (event->kind() == xml::EventKind::EndOfInput) return reach;
    if (!event->is_start_or_empty_tag()) continue;
    const auto name = xml::local_name(event->name());
    if (name != "table" && name != "autoFilter") continue;
    if (const auto ref = attr_view(*event, "ref", scratch)) {
      const RangeReach table = range_reach(*ref);
      reach.reach.col = std::max(reach.reach.col, table.reach.col);
      reach.reach.row = std::max(reach.reach.row, table.reach.row);
      // A ref that does not read still adds whatever range_reach gives for it, but all_read then
      // stays false.
      reach.all_read = reach.all_read && table.all_read;
    }
  }
}

}  // namespace korvane::sheet
