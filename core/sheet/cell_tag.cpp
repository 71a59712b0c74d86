#include "sheet/cell_tag.h"

#include "sheet/worksheet_tags.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {

CellTag CellTagReader::read(const xml::Event& tag) {
  std::optional<std::string_view> r;
  std::optional<std::string_view> s;
  std::optional<std::string_view> t;
  auto attributes = tag.attributes();
  while (auto item = attributes.next()) {
    if (!item->ok()) continue;
    const xml::Attribute& attribute = item->value();
    if (attribute.name == "r" && !r) {
      r = xml::normalized_value(attribute.raw_value, r_scratch_);
    } else if (attribute.name == "s" && !s) {
      s = xml::normalized_value(attribute.raw_value, s_scratch_);
    } else if (attribute.name == "t" && !t) {
      t = xml::normalized_value(attribute.raw_value, t_scratch_);
    }
  }
  CellTag cell;
  if (r) cell.position = parse_ref(*r);
  if (s) cell.style = xml::parse_u32_value(*s).value_or(kUnreadableStyle);
  cell.shared_string = t == "s";
  return cell;
}

}  // namespace korvane::sheet
