// The position, style and type of a c tag, and what the passes read of a
// row tag, each read in one walk over its attributes: cells and rows are
// most of a worksheet's tags, and the scan, the rewrite and its
// verification read them all the same way.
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
  bool has_style = false;           // it has an s, whatever its value
  bool shared_string = false;       // its t is exactly "s"
};

class CellTagReader {
 public:
  // The same answers as cell_position, style_attr(tag, "s") and
  // attr(tag, "t") == "s".
  CellTag read(const xml::Event& tag);

 private:
  // r, s and t values that needed normalizing
  std::string r_scratch_;
  std::string s_scratch_;
  std::string t_scratch_;
};

// What the passes read of a row tag, in one walk over its attributes.
struct RowTag {
  std::optional<std::uint32_t> number;        // its r, when a sure number (typed::read_number)
  std::optional<std::uint32_t> listed_style;  // its s, when a sure number
  std::optional<std::uint32_t> style;         // row_style of the tag
  bool has_settings = false;                  // row_has_settings of the tag
};
RowTag read_row_tag(const xml::Event& row);

}  // namespace korvane::sheet
