#include "sheet/table_extent.h"

#include <algorithm>
#include <string>

#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {

Result<CellRef> table_extent(std::string_view bytes, std::string_view part) {
  xml::Reader reader(bytes, xml::ReaderOptions::worksheet());
  CellRef reach;
  std::string scratch;
  while (true) {
    auto event = reader.next();
    if (!event) return xml::part_error("table XML", part, event.error());
    if (event->kind() == xml::EventKind::EndOfInput) return reach;
    if (!event->is_start_or_empty_tag()) continue;
    const auto name = xml::local_name(event->name());
    if (name != "table" && name != "autoFilter") continue;
    if (const auto ref = attr_view(*event, "ref", scratch)) {
      const CellRef table = range_extent(*ref);
      reach.col = std::max(reach.col, table.col);
      reach.row = std::max(reach.row, table.row);
    }
  }
}

}  // namespace korvane::sheet
