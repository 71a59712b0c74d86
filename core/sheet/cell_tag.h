// The position and style of a c tag, read in one walk over its attributes:
// cells are most of a worksheet's tags, and the rewrite and its
// verification read both of every cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sheet/cell_refs.h"
#include "support/xml/xml_event.h"

namespace korvane::sheet {

struct CellTag {
  std::optional<CellRef> position;  // cell_position of the tag
  std::uint32_t style = 0;          // style_attr of its s
};

class CellTagReader {
 public:
  // The same answers as cell_position and style_attr(tag, "s").
  CellTag read(const xml::Event& tag);

 private:
  std::string scratch_[2];  // r and s values that needed normalizing
};

}  // namespace korvane::sheet
