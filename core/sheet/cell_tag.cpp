#include "sheet/cell_tag.h"

#include "sheet/worksheet_tags.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_syntax.h"

namespace korvane::sheet {

namespace {

struct PlainValues {
  std::optional<std::string_view> r;
  std::optional<std::string_view> s;
  std::optional<std::string_view> t;
};

bool is_plain_value(std::string_view value) {
  for (const char c : value) {
    if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
  }
  return true;
}

// The r, s and t of a tag whose attributes are all written plainly: each a
// name, '=' and a quoted value that normalizing leaves as it is, with
// nothing malformed and no name repeated. Nothing for any other tag, whose
// attributes the general walk reads. Almost every cell is written so.
std::optional<PlainValues> plain_values(std::string_view raw, std::size_t name_length) {
  constexpr std::size_t kMostNames = 8;
  std::string_view names[kMostNames];
  std::size_t name_count = 0;
  PlainValues values;
  std::size_t i = name_length;
  for (;;) {
    while (i < raw.size() && xml::is_markup_space(raw[i])) ++i;
    if (i == raw.size()) return values;
    const std::size_t key_start = i;
    while (i < raw.size() && raw[i] != '=' && !xml::is_markup_space(raw[i])) ++i;
    if (i == key_start || i + 1 >= raw.size() || raw[i] != '=') return std::nullopt;
    const char quote = raw[i + 1];
    if (quote != '"' && quote != '\'') return std::nullopt;
    const std::string_view key = raw.substr(key_start, i - key_start);
    const std::size_t value_start = i + 2;
    i = value_start;
    while (i < raw.size() && raw[i] != quote) ++i;
    if (i == raw.size()) return std::nullopt;
    const std::string_view value = raw.substr(value_start, i - value_start);
    ++i;
    if (!is_plain_value(value) || name_count == kMostNames) return std::nullopt;
    for (std::size_t n = 0; n < name_count; ++n) {
      if (names[n] == key) return std::nullopt;
    }
    names[name_count++] = key;
    if (key == "r") values.r = value;
    if (key == "s") values.s = value;
    if (key == "t") values.t = value;
  }
}

}  // namespace

CellTag CellTagReader::read(const xml::Event& tag) {
  std::optional<std::string_view> r;
  std::optional<std::string_view> s;
  std::optional<std::string_view> t;
  if (const auto plain = plain_values(tag.raw(), tag.name_length())) {
    r = plain->r;
    s = plain->s;
    t = plain->t;
  } else {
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
  }
  CellTag cell;
  if (r) cell.position = parse_ref(*r);
  if (s) cell.style = xml::parse_u32_value(*s).value_or(kUnreadableStyle);
  cell.shared_string = t == "s";
  return cell;
}

}  // namespace korvane::sheet
