/*
 * Reads centred formats, protections and the format-0 reading from xl/styles.xml; a workbook
 * without that part gets default-constructed roles.
 */
#include "transforms/cell_roles.h"

#include "styles/invisible_formats.h"

namespace korvane::transforms {

CellRoles cell_roles(const PartMap& parts) {
  const auto styles = parts.find("xl/styles.xml");
  if (styles == parts.end()) return {};
  return {styles::centred_cell_formats(styles->second), styles::cell_protections(styles->second),
          styles::format0_as_unwritten(styles->second)};
}

}  // namespace korvane::transforms
